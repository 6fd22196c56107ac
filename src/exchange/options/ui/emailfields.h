#pragma once
// The e-mail page of the options window: the SMTP server, port, sender
// address, HELO name and user name of the settings group, and the connection
// security, CA file and trusted certificate (group "SMTPSECURITYGROUP").
#include "exchange/options/ui/optionswindows.h"

namespace kn {

std::unique_ptr<OptionsPage> makeEmailFields(OptionsWindow& window);

} // namespace kn
