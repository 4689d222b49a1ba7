#include "screens/film2.h"

TForm5::TForm5(tk::Services &services, Forms &forms) : TForm3(services, forms)
{
    setWindowTitle(QStringLiteral("Nächster Level"));
}
