#pragma once
// A data folder whose entries have rows in the files keyed by their ids: 40
// entries, each with 3 logs and a saved tag in the list -1 ("Every note",
// which counts the 40).
#include "core/dictionary/cursor.h"

#include <QString>
#include <gtest/gtest.h>

namespace ktest {

inline constexpr int kKeyedEntries = 40;

inline void makeEntriesWithLogsAndTags(const QString& folder)
{
    using namespace kn;
    // Enough entries that a page of them is lost with half the file.
    Storage st;
    ASSERT_TRUE(st.open(folder));
    SqlTransaction tx(st.db());
    Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
    Cursor<LogFileRecord> logs(st, LogFileRecord::def(), QStringLiteral("LogFile"));
    Cursor<TagFileRecord> tags(st, TagFileRecord::def(), QStringLiteral("TagFile_"));
    Cursor<TagSetRecord> lists(st, TagSetRecord::def(), QStringLiteral("TagSet_"));
    lists.rec().tbl = -1;
    lists.rec().source = QStringLiteral("03");
    lists.rec().count = kKeyedEntries;
    lists.rec().description = QStringLiteral("Every note");
    ASSERT_EQ(lists.add(), DbOk);
    for (int i = 0; i < kKeyedEntries; ++i) {
        notes.rec() = NotesRecord{};
        notes.rec().nDate = 3;
        notes.rec().nName = QStringLiteral("Note %1").arg(i);
        notes.rec().nNote = QByteArray(2000, 'x');
        ASSERT_EQ(notes.add(), DbOk);
        for (int l = 0; l < 3; ++l) {
            logs.rec() = LogFileRecord{};
            logs.rec().mynSysId = notes.rec().sysId;
            logs.rec().categoryType = 3;
            logs.rec().description = QStringLiteral("Log %1 of note %2").arg(l).arg(i);
            ASSERT_EQ(logs.add(), DbOk);
        }
        tags.rec() = TagFileRecord{};
        tags.rec().tbl = -1;
        tags.rec().ptr = notes.rec().sysId;
        ASSERT_EQ(tags.add(), DbOk);
    }
    ASSERT_TRUE(tx.commit());
}

} // namespace ktest
