#include "screens/urkunde.h"

TForm9::TForm9(tk::Services &services) : tk::Form(services)
{
    setWindowTitle(QStringLiteral("Form9"));
    resize(300, 200);
}
