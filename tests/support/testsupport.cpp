#include "support/testsupport.h"

namespace ktest {

TempDataDir::TempDataDir()
{
    m_dir.setAutoRemove(true);
}

} // namespace ktest
