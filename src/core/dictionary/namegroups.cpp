// The kept letter-group counts: the table, the triggers that keep them, and
// their first filling.
#include "core/dictionary/namegroups.h"

#include "core/dictionary/records.h"

namespace kn {

namespace {

// The counts share a database with Notes because a stored SQLite trigger can only write tables of
// its own database.
QString schema() { return QLatin1String(NotesRecord::def().schema); }

// nameGroupCounts() as SQL; r is "new" or "old", or empty for the row at hand.
QString counted(const QString& r)
{
    // With "new" this gives new.Pending = 0 AND new.NDate < 8; with an empty r the columns stand
    // bare, for queries on Notes itself.
    const QString row = r.isEmpty() ? QString() : r + QLatin1Char('.');
    return QStringLiteral("%1Pending = 0 AND %1NDate < %2").arg(row, QString::number(kNameGroupDrawersBelow));
}

QString addStatement(const QString& r)
{
    // The table name is bare because SQLite allows no schema prefix on a table written inside a
    // trigger. The first entry of a group makes its row with N at 1 and later ones add 1; an entry
    // that does not count selects no row and adds nothing.
    return QStringLiteral("INSERT INTO NameGroups(NDATE, CATEGORY, GRP, N) SELECT %1.NDate, %1.Category, %2, 1 WHERE %3 "
                          "ON CONFLICT(NDATE, CATEGORY, GRP) DO UPDATE SET N = N + 1;")
        .arg(r, nameGroupSql(r + QStringLiteral(".NName")), counted(r));
}

QString removeStatements(const QString& r)
{
    // The count test is part of the row match, so an old version that was not counted takes
    // nothing away.
    const QString row = QStringLiteral("NDATE = %1.NDate AND CATEGORY = %1.Category AND GRP = %2 AND %3")
                            .arg(r, nameGroupSql(r + QStringLiteral(".NName")), counted(r));
    // The subtraction must run before the delete, which then drops a group left with no entries.
    return QStringLiteral("UPDATE NameGroups SET N = N - 1 WHERE %1; DELETE FROM NameGroups WHERE %1 AND N <= 0;").arg(row);
}

} // namespace

QString nameGroupsTable() { return schema() + QStringLiteral(".NameGroups"); }

// Only the first character decides: "Bob" gives 66 - 64 = 2, "bob" 98 - 96 = 2, "5" gives 0 and
// "{" gives 26. Capitals are tested before the < 97 branch, which would otherwise put them in
// group 0.
QString nameGroupSql(const QString& column)
{
    // Names compare by their UTF-8 bytes with A-Z folded to a-z: an empty
    // name and any other character below "a" come before "A"; any above "z"
    // (and every non-ASCII one) after "Z".
    return QStringLiteral("(CASE WHEN unicode(%1) IS NULL THEN 0 WHEN unicode(%1) BETWEEN 65 AND 90 THEN unicode(%1) - 64 "
                          "WHEN unicode(%1) < 97 THEN 0 WHEN unicode(%1) > 122 THEN 26 ELSE unicode(%1) - 96 END)")
        .arg(column);
}

QString createNameGroupsInsertTrigger()
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.MYN_GroupsOnInsert AFTER INSERT ON Notes WHEN %2 BEGIN %3 END")
        .arg(schema(), counted(QStringLiteral("new")), addStatement(QStringLiteral("new")));
}

QString dropNameGroupsInsertTrigger() { return QStringLiteral("DROP TRIGGER IF EXISTS %1.MYN_GroupsOnInsert").arg(schema()); }

QString nameGroupsAddRows()
{
    // The insert trigger must be off while these rows are written, or they count twice. Each group
    // arrives as one sum: 3 new entries on a count of 5 make it 8.
    return QStringLiteral("INSERT INTO %1.NameGroups(NDATE, CATEGORY, GRP, N) SELECT NDate, Category, %2, count(*) FROM %1.Notes "
                          "WHERE rowid BETWEEN ?1 AND ?2 AND %3 GROUP BY 1, 2, 3 "
                          "ON CONFLICT(NDATE, CATEGORY, GRP) DO UPDATE SET N = N + excluded.N")
        .arg(schema(), nameGroupSql(QStringLiteral("NName")), counted(QString()));
}

QString createNameGroupsUpdateTrigger()
{
    // IS NOT also sees a change to or from NULL. Renaming "Bob" to "Bill" stays in group 2 and
    // leaves the counts alone; "Carl" moves the entry to group 3.
    const QString changed = QStringLiteral("old.NDate IS NOT new.NDate OR old.Category IS NOT new.Category OR old.Pending IS NOT new.Pending "
                                           "OR %1 IS NOT %2")
                                .arg(nameGroupSql(QStringLiteral("old.NName")), nameGroupSql(QStringLiteral("new.NName")));
    // Completing a pending entry passes too: its old version takes nothing away and its new one
    // adds 1.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.MYN_GroupsOnUpdate AFTER UPDATE OF NDate, Category, NName, Pending ON Notes "
                          "WHEN ((%2) OR (%3)) AND (%4) BEGIN %5 %6 END")
        .arg(schema(), counted(QStringLiteral("old")), counted(QStringLiteral("new")), changed, removeStatements(QStringLiteral("old")),
             addStatement(QStringLiteral("new")));
}

QString dropNameGroupsUpdateTrigger() { return QStringLiteral("DROP TRIGGER IF EXISTS %1.MYN_GroupsOnUpdate").arg(schema()); }

QStringList nameGroupsChangeCount(bool adding)
{
    if (adding)
        return {QStringLiteral("INSERT INTO %1.NameGroups(NDATE, CATEGORY, GRP, N) VALUES(?1, ?2, ?3, ?4) "
                               "ON CONFLICT(NDATE, CATEGORY, GRP) DO UPDATE SET N = N + excluded.N")
                    .arg(schema())};
    const QString row = QStringLiteral("NDATE = ?1 AND CATEGORY = ?2 AND GRP = ?3");
    // The two run in this order, and the second has no ?4 to bind.
    return {QStringLiteral("UPDATE %1.NameGroups SET N = N - ?4 WHERE %2").arg(schema(), row),
            QStringLiteral("DELETE FROM %1.NameGroups WHERE %2 AND N <= 0").arg(schema(), row)};
}

QStringList nameGroupsSchema()
{
    const QString s = schema();
    // Emptying the table before the fill lets the list run again without counting twice, and lets
    // the fill insert without a conflict clause.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.NameGroups(NDATE INTEGER NOT NULL, CATEGORY INTEGER NOT NULL, "
                       "GRP INTEGER NOT NULL, N INTEGER NOT NULL, PRIMARY KEY(NDATE, CATEGORY, GRP)) WITHOUT ROWID").arg(s),
        createNameGroupsInsertTrigger(),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.MYN_GroupsOnDelete AFTER DELETE ON Notes WHEN %2 BEGIN %3 END")
            .arg(s, counted(QStringLiteral("old")), removeStatements(QStringLiteral("old"))),
        createNameGroupsUpdateTrigger(),
        QStringLiteral("DELETE FROM %1.NameGroups").arg(s),
        QStringLiteral("INSERT INTO %1.NameGroups(NDATE, CATEGORY, GRP, N) SELECT NDate, Category, %2, count(*) FROM %1.Notes "
                       "WHERE %3 GROUP BY 1, 2, 3")
            .arg(s, nameGroupSql(QStringLiteral("NName")), counted(QString())),
    };
}

} // namespace kn
