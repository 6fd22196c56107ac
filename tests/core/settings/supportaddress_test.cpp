// The support address a build sets: the placeholder and a blank count as none,
// and a crash report is then addressed to no one rather than to the placeholder.
#include "core/settings/supportaddress.h"

#include <gtest/gtest.h>

namespace {

TEST(SupportAddress, ThePlaceholderAndABlankAreNoAddress)
{
    const struct { const char* address; bool set; const char* recipient; } cases[] = {
        {"help@brackenfold.example.org", true, "Support <help@brackenfold.example.org>"},
        {" help@brackenfold.example.org ", true, "Support <help@brackenfold.example.org>"},
        {"support@kestrelon.example", false, "Support (no support address is set in this copy of Kestrelon)"},
        {"Support@Kestrelon.Example", false, "Support (no support address is set in this copy of Kestrelon)"},
        {"  ", false, "Support (no support address is set in this copy of Kestrelon)"},
    };
    for (const auto& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(kn::isSupportAddressSet(address), c.set) << c.address;
        EXPECT_EQ(kn::supportRecipient(address), QString::fromUtf8(c.recipient)) << c.address;
    }
}

} // namespace
