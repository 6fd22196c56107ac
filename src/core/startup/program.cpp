#include "core/startup/program.h"

#include "core/dictionary/managers.h"

namespace kn {

Program::Program(const Clock* clock)
    : m_clock(clock ? clock : &m_systemClock), m_contexts(std::make_unique<ContextManager>(*this))
{
    for (int32_t& c : customColors)
        c = 0xFFFFFF;
    // Every context gets its file and relation managers when it starts and frees them at its end.
    installDictionary(*m_contexts);
}

Program::~Program()
{
    m_contexts.reset();
    m_storage.close();
}

bool Program::openData(const QString& dataDir)
{
    if (!m_storage.open(dataDir))
        return false;
    m_storage.removePendingRecords();
    return true;
}

} // namespace kn
