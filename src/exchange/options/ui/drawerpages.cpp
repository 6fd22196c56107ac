#include "exchange/options/ui/drawerpages.h"

namespace kn {

std::unique_ptr<OptionsPage> makeDrawerPages(OptionsWindow&)
{
    return nullptr;
}

} // namespace kn
