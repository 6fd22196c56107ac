#pragma once
// A password or a clear text that must not outlive its use: every copy is a
// copy of its own (never a shared buffer), and the bytes are overwritten when
// it is cleared, assigned over or destroyed, not just released.
#include <QByteArray>
#include <QString>

namespace kn {

// Overwrites the bytes of `bytes` that this array alone holds, then empties
// it. A buffer shared with another array is left to that array.
void wipeBytes(QByteArray& bytes);
// Overwrites the characters of `text` in place, also where the buffer is
// shared (with a password field's own text), then empties it.
void wipeSharedText(QString& text);

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(const QByteArray& bytes);
    // The UTF-8 form of a typed password.
    static SecretText fromText(const QString& text);
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    const QByteArray& bytes() const { return m_bytes; }
    // Blank: nothing but spaces.
    bool isBlank() const;
    void clear();

private:
    QByteArray m_bytes;
};

} // namespace kn
