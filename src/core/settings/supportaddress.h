#pragma once
// The maker's support address: the help window's e-mail button, the about box
// and crash reports all write to it. Whoever builds a release sets it with the
// CMake cache variable KESTRELON_SUPPORT_ADDRESS; a build that leaves it alone
// keeps the placeholder, which no mail ever reaches.
#include <QString>

namespace kn {

inline constexpr char kSupportAddressPlaceholder[] = "support@kestrelon.example";

// The address this copy writes to: the build's, unless replaced (tests do).
QString& supportMailAddress();

// False for an empty address and for the placeholder.
bool isSupportAddressSet(const QString& address);

// The recipient a crash report is addressed to: "Support <address>", or a
// line saying that this copy has no support address.
QString supportRecipient(const QString& address);

} // namespace kn
