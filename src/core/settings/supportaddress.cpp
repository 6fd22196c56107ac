// The support address as the build set it (KESTRELON_SUPPORT_ADDRESS).
#include "core/settings/supportaddress.h"

#ifndef KESTRELON_SUPPORT_ADDRESS
// Must equal kSupportAddressPlaceholder, or a build that sets no address would count as having
// one.
#define KESTRELON_SUPPORT_ADDRESS "support@kestrelon.example"
#endif

namespace kn {

QString& supportMailAddress()
{
    // Initialised once, on the first call. Callers get a reference, so an assignment through it
    // changes the address for all later calls.
    static QString address = QStringLiteral(KESTRELON_SUPPORT_ADDRESS).trimmed();
    return address;
}

bool isSupportAddressSet(const QString& address)
{
    const QString a = address.trimmed();
    return !a.isEmpty() && a.compare(QLatin1String(kSupportAddressPlaceholder), Qt::CaseInsensitive) != 0;
}

QString supportRecipient(const QString& address)
{
    if (!isSupportAddressSet(address))
        return QStringLiteral("Support (no support address is set in this copy of Kestrelon)");
    return QStringLiteral("Support <%1>").arg(address.trimmed());
}

} // namespace kn
