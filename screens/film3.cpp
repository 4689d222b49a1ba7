#include "screens/film3.h"
#include "toolkit/frame.h"

TForm7::TForm7(tk::Services &services, Forms &forms) : tk::Form(services), forms_(forms)
{
    setWindowTitle(QStringLiteral("Gewonnen"));
    setWindowFlag(Qt::Tool);
    resize(tk::clientOfOuter(357, 340, true));
}
