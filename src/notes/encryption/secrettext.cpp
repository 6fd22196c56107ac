/*
 * Holds secrets in buffers of their own and overwrites them on release. Copies go through ownCopy
 * because wipeBytes overwrites a buffer just when no other array shares it.
 */
#include "notes/encryption/secrettext.h"

#include <cstring>
#include <string.h>

namespace kn {

namespace {

QByteArray ownCopy(const QByteArray& b)
{
    // Copying the QByteArray itself would share its buffer; building from pointer and size
    // allocates a new one.
    return b.isEmpty() ? QByteArray() : QByteArray(b.constData(), b.size());
}

} // namespace

void wipeBytes(QByteArray& bytes)
{
    // isDetached() has to come before data(), which would detach a shared array and hand over a
    // fresh copy to wipe.
    if (!bytes.isEmpty() && bytes.isDetached())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipeSharedText(QString& text)
{
    // constData() does not detach, so the zeros land in the shared buffer itself.
    if (!text.isEmpty())
        explicit_bzero(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

SecretText::SecretText(const QByteArray& bytes) : m_bytes(ownCopy(bytes)) {}

SecretText SecretText::fromText(const QString& text)
{
    SecretText s;
    s.m_bytes = text.toUtf8();
    return s;
}

SecretText::SecretText(const SecretText& other) : m_bytes(ownCopy(other.m_bytes)) {}

SecretText& SecretText::operator=(const SecretText& other)
{
    if (this != &other) {
        clear();
        m_bytes = ownCopy(other.m_bytes);
    }
    return *this;
}

// The buffer changes hands, so no second copy of the secret arises.
SecretText::SecretText(SecretText&& other) noexcept : m_bytes(std::move(other.m_bytes))
{
    other.m_bytes = QByteArray();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        clear();
        m_bytes = std::move(other.m_bytes);
        other.m_bytes = QByteArray();
    }
    return *this;
}

SecretText::~SecretText() { clear(); }

bool SecretText::isBlank() const
{
    for (char c : m_bytes)
        if (c != ' ')
            return false;
    return true;
}

void SecretText::clear() { wipeBytes(m_bytes); }

} // namespace kn
