#pragma once
// The log browse: every log of one drawer over a date range (any, a year, a
// month, a day) and optionally one category, with the totals of the listed
// logs and the selected log's text. It runs on a context of its own and only
// one can be open in the whole program.
#include "core/registry/context.h"
#include "core/registry/ui/registeredwidget.h"
#include "notes/logs/logrules.h"
#include "notes/logs/logstore.h"
#include "notes/logs/ui/logservices.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QButtonGroup;
class QTableView;

namespace kn {

class Program;
class LogBrowseModel;

class LogBrowse final : public RegisteredWidget, public NotifyTarget {
    Q_OBJECT
public:
    LogBrowse(Context& ctx, int drawer, int date);
    ~LogBrowse() override;

    void notify(int code, int sender, int32_t parameter) override;
    // The browse is never minimised: the request is refused.
    void setMinimized(bool) override {}

    // The window's state, for its tests.
    const LogBrowseFilter& filter() const { return m_filter; }
    const LogTotals& totals() const { return m_totals; }
    int rowCount() const;
    const LogRow* rowAt(int row) const;
    QTableView* list() const { return m_list; }
    RangePage page() const { return m_page; }
    void selectPage(RangePage page);
    void setBeginDate(int day);
    void setEndDate(int day);
    void setCategoryFilter(int32_t category);
    void pressChange();
    void pressDelete();
    // "&View image": the selected log's picture in an image view that can follow the list.
    void pressViewImage();
    void pressDocument();
    // A click on a column's header: ascending, then descending, then the browse's own order.
    void sortByColumn(int column);
    int32_t imageFollower() const { return m_follower; }
    void refill();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void build();
    void open(int date);
    void rangeChanged();
    void showSelected();
    void showTotals();
    void storeFormat();
    void runLogForm(int request);
    void typedCategory();
    void sendFollower();
    void listMenu(const QPoint& at);

    int m_drawer = 0;
    bool m_finished = false;
    bool m_busy = false;
    DrawerSettings m_ns;
    int m_format = 0;
    QString m_startFormat;
    std::vector<LogColumn> m_columns;
    LogStore m_store;
    LogBrowseFilter m_filter;
    BrowseRange m_range;
    RangePage m_page = RangePage::Any;
    LogTotals m_totals;
    std::unique_ptr<LogBrowseModel> m_model;
    QLabel *m_drawerName = nullptr, *m_filterDesc = nullptr, *m_totalLogs = nullptr, *m_totalTime = nullptr,
           *m_totalDollars = nullptr, *m_totalUnits = nullptr, *m_totalUnitsPrompt = nullptr;
    QLineEdit* m_filterCat = nullptr;
    QPushButton *m_filterOff = nullptr, *m_lookup = nullptr, *m_change = nullptr, *m_delete = nullptr, *m_document = nullptr;
    QPushButton* m_image = nullptr;
    int32_t m_follower = 0;       // the image view that follows the list (its context), 0 = none
    QString m_imageSent;          // the picture it was sent last
    LogDateField *m_begin = nullptr, *m_end = nullptr;
    QButtonGroup* m_pages = nullptr;
    QTableView* m_list = nullptr;
    QPlainTextEdit* m_note = nullptr;
};

// Brw:LogFile on a new context: the drawer number and a date ("0" for none)
// as texts. Null, after the message, when a log browse is open already.
LogBrowse* startLogBrowse(Program& program, const QString& drawer, const QString& date);

} // namespace kn
