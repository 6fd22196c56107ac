#pragma once
// The entry form's log list: the logs of the entry in a date range, with the
// drawer's column layout, the totals line and the tab caption with the count;
// insert, change and delete go through the log form.
#include "notes/logs/logrules.h"
#include "notes/logs/logstore.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kn {

class Context;
class LogDateField;

class LogListPanel final : public QWidget {
    Q_OBJECT
public:
    // entryId gives the id of the entry the form shows.
    LogListPanel(Context& ctx, std::function<int32_t()> entryId, QWidget* parent = nullptr);
    ~LogListPanel() override;

    // Sets the layout, range and captions of the drawer when the form opens.
    // setCaption receives the log tab's caption when the count changes.
    void start(int drawer, int logTabNumber, bool viewOnly, std::function<void(const QString&)> setCaption);
    void refill();

    // Opens the log form with a request (1 insert, 2 change, 3 delete).
    void runLogForm(int request);

    const LogTotals& totals() const { return m_totals; }
    const std::vector<LogRow>& rows() const { return m_rows; }
    QTreeWidget* list() const { return m_list; }
    void setRange(int begin, int end);
    // The selected log's document and picture ("View Docu&ment", "&View Image").
    void viewDocument();
    void viewImage();
    // A click on a column's header: ascending, then descending, then by date.
    void sortByColumn(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyFormat(const QString& format);
    void applyWidths();
    QString currentFormat() const;
    void storeFormat();
    void showButtons();
    const LogRow* currentRow() const;

    Context& m_ctx;
    std::function<int32_t()> m_entryId;
    std::function<void(const QString&)> m_setCaption;
    LogStore m_store;
    DrawerSettings m_ns;
    int m_drawer = 0;
    int m_layout = 0;
    int m_tabNumber = 0;
    int m_shownCount = 0;
    bool m_viewOnly = false;
    bool m_busy = false;
    int m_begin = 0, m_end = 0;
    std::vector<LogColumn> m_columns;
    QString m_startFormat;
    std::vector<LogRow> m_rows;
    LogTotals m_totals;
    QTreeWidget* m_list = nullptr;
    LogDateField *m_beginEdit = nullptr, *m_endEdit = nullptr;
    QLabel *m_totalDollars = nullptr, *m_totalUnits = nullptr, *m_totalUnitsPrompt = nullptr, *m_totalPrompt = nullptr;
    QPushButton *m_insert = nullptr, *m_change = nullptr, *m_delete = nullptr;
    QPushButton *m_viewDocument = nullptr, *m_viewImage = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace kn
