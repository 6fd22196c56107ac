#pragma once
// Reading and writing a record's fields generically, by their layout.
#include "core/dictionary/tabledef.h"
#include "core/util/storedtext.h"
#include "platform/sqlite.h"

#include <type_traits>

namespace kn {

template <class Rec>
SqlValue fieldValue(const Rec& r, const ColumnDef<Rec>& f)
{
    return std::visit(
        [&r, &f](auto member) -> SqlValue {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                return fieldText(r.*member, f.maxChars);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                const QByteArray& b = r.*member;
                return f.maxChars > 0 ? b.left(f.maxChars) : b;
            } else {
                return int64_t(r.*member);
            }
        },
        f.member);
}

// Whether the field holds the same in a and b; then fieldValue() gives the
// same for both (it is cheaper to ask this first: no text is measured).
template <class Rec>
bool sameField(const Rec& a, const Rec& b, const ColumnDef<Rec>& f)
{
    return std::visit([&](auto member) { return a.*member == b.*member; }, f.member);
}

template <class Rec>
void setFieldFromColumn(Rec& r, const ColumnDef<Rec>& f, const SqlStatement& st, int col)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, QString>)
                decodeStoredText(st.columnBlobView(col), r.*member);   // UTF-8; older bytes as Latin-1
            else if constexpr (std::is_same_v<T, QByteArray>)
                r.*member = st.columnBlob(col);
            else
                r.*member = T(st.columnInt(col));
        },
        f.member);
}

template <class Rec>
bool fieldIsText(const ColumnDef<Rec>& f)
{
    return std::holds_alternative<QString Rec::*>(f.member);
}

template <class Rec>
bool fieldIsBlob(const ColumnDef<Rec>& f)
{
    return std::holds_alternative<QByteArray Rec::*>(f.member);
}

// Whether every field of the key is zero or blank in r (such records are left
// out of an optional key).
template <class Rec>
bool keyIsEmpty(const Rec& r, const TableDef<Rec>& def, const KeyDef& key)
{
    for (int c : key.components) {
        const SqlValue v = fieldValue(r, def.fields[size_t(c)]);
        if (const auto* n = std::get_if<int64_t>(&v); n && *n != 0)
            return false;
        if (const auto* t = std::get_if<QString>(&v); t && !t->isEmpty())
            return false;
        if (const auto* b = std::get_if<QByteArray>(&v); b && !b->isEmpty())
            return false;
    }
    return true;
}

} // namespace kn
