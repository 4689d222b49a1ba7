#include "screens/film.h"
#include "toolkit/frame.h"

TForm3::TForm3(tk::Services &services, Forms &forms) : tk::Form(services), forms_(forms)
{
    setWindowTitle(QStringLiteral("Nächste Level."));
    setWindowFlag(Qt::Tool);
    resize(tk::clientOfOuter(265, 260, true));
}
