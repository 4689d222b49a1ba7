#include "screens/gefangen.h"

TForm4::TForm4(tk::Services &services, Forms &forms)
    : tk::Form(services)
    , Timer1(services, 400, [] {}, 449)
    , Timer2(services, 800, [] {}, 457)
    , Go(services, 100, [] {})
    , forms_(forms)
{
    setWindowTitle(QString());
    resize(635, 454);
}
