#include "core/startup/program.h"

#include "core/dictionary/managers.h"
#include "core/startup/tableproblem.h"
#include "platform/memorytuning.h"

#include <QCoreApplication>

namespace kn {

Program::Program(const Clock* clock)
    : m_clock(clock ? clock : &m_systemClock), m_contexts(std::make_unique<ContextManager>(*this))
{
    keepFreedMemoryForReuse();
    for (int32_t& c : customColors)
        c = 0xFFFFFF;
    // Every context gets its file and relation managers when it starts and frees them at its end.
    installDictionary(*m_contexts);
    // Damage met by a read is said once the read, and any transaction around
    // it, is over.
    m_storage.setDamageMet([](const TableProblem& problem) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [problem] { tellDamageMet(problem); }, Qt::QueuedConnection);
    });
}

Program::~Program()
{
    m_contexts.reset();
    m_storage.close();
}

bool Program::openData(const QString& dataDir, const LongOpening& longOpening)
{
    m_openError.clear();
    // The files the opening makes anew are said below, and kept in its mark until then.
    m_storage.setCallerTellsNewFiles(true);
    if (!offerReadOnlyFolder(dataDir))
        return false;
    // Each problem file is asked about in turn; every answer but "Start empty" ends the program.
    for (qsizetype round = 0; round <= Storage::fileNames().size(); ++round) {
        const auto open = [this, &dataDir] { return m_storage.open(dataDir); };
        if (longOpening && Storage::longStepsAhead(dataDir) ? longOpening(open) : open()) {
            m_storage.removePendingRecords();
            // A log or saved-tags file that was missing is made anew, empty:
            // said here, by the first start that gets this far, however
            // many were broken off after they made it. Once said, it is not
            // said again.
            tellLostTableFiles(m_storage);
            m_storage.forgetNewFiles();
            return true;
        }
        if (m_storage.upgradeCancelled()) {
            tellUpgradeCancelled(m_storage);
            return false;
        }
        // A full disk sets nothing aside: the files wait for room.
        if (m_storage.openFailure().diskFull) {
            tellDiskFull(m_storage);
            return false;
        }
        if (m_storage.problem().kind == TableProblem::None)
            break;
        if (!offerEmptyTable(m_storage.problem()))
            return false;
    }
    m_openError = m_storage.errorText();
    return false;
}

} // namespace kn
