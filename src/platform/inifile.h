#pragma once
// The INI file of window positions ("Kestrelon.ini"): one section per window
// procedure, named after it ("MainWindow", "Brw:ThreadQ"), holding "XPos",
// "YPos", "Width", "Height" and "Maximize", plus generic text and integer
// values by section and key. Sections and keys are written as the program
// names them ("[Brw:ThreadQ]"); the percent-encoded names of older files
// ("[Brw%3AThreadQ]") read as the same. "/" and "\\" may not appear in them
// (QSettings takes them for subgroups). Safe to use from several threads.
#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace kn {

// A window's stored place, in logical window units.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString path() const;

    bool contains(const QString& section, const QString& key) const;
    QString text(const QString& section, const QString& key, const QString& fallback = {}) const;
    // The value as an integer; `fallback` when it is missing or not a number.
    int integer(const QString& section, const QString& key, int fallback = 0) const;
    void putText(const QString& section, const QString& key, const QString& value);
    void putInteger(const QString& section, const QString& key, int value);
    void remove(const QString& section, const QString& key);

    // The place stored for a window procedure; nullopt when the section holds
    // neither "XPos" nor "Maximize" (values that are missing read as 0).
    std::optional<WindowPlace> windowPlace(const QString& procedure) const;
    void putWindowPlace(const QString& procedure, const WindowPlace& place);

    // Writes pending changes to the file (also when the object goes); false
    // when it could not be written. A file whose folder is gone is not
    // written: the folder is not made again, and the changes are dropped.
    bool sync();

private:
    static QString keyOf(const QString& section, const QString& key);
    // The value a key has with the pending changes; nullopt when it has none.
    std::optional<QString> valueOf(const QString& key) const;

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;           // read only until sync()
    QMap<QString, std::optional<QString>> m_changes; // pending: a value, or nullopt for a removal
};

} // namespace kn
