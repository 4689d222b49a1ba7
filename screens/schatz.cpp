#include "screens/schatz.h"

TForm6::TForm6(tk::Services &services, Forms &forms)
    : tk::Form(services)
    , Timer1(services, 3000, [] {})
    , Go(services, 2, [] {})
    , forms_(forms)
{
    setWindowTitle(QString());
    resize(634, 452);
}
