#include "app/newsservices/plusmemberdialog.h"

namespace app {

QList<PlusMemberDialog::Call>& PlusMemberDialog::calls()
{
    static QList<Call> c;
    return c;
}

void PlusMemberDialog::show(QWidget* context, const QString& source) { calls().append({context, source}); }

} // namespace app
