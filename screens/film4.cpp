#include "screens/film4.h"
#include "toolkit/frame.h"

TForm8::TForm8(tk::Services &services, Forms &forms) : tk::Form(services), forms_(forms)
{
    setWindowTitle(QStringLiteral("Verloren"));
    setWindowFlag(Qt::Tool);
    resize(tk::clientOfOuter(393, 324, true));
}
