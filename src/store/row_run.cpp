/*
 * Buffers one query's rows as three parallel stores: row identities, `FieldCount()` spans per row,
 * and one shared byte string the spans point into by offset and length. Two reserved span lengths
 * mark a null field and a field not yet read, so neither takes any bytes. A row is filled by
 * `AppendRow` followed by `SetLast`/`SetLastNull` calls, because those calls write into the last
 * row only. `Reset` must come first so the field count is known.
 */
#include "store/row_run.h"

#include <algorithm>

namespace quintar::store {

void RowRun::Reset(std::size_t fieldCount)
{
    nf_ = fieldCount;
    ids_.clear();
    values_.clear();
    bytes_.clear();
}

void RowRun::AppendRow(std::int64_t id)
{
    ids_.push_back(id);
    // Each row adds exactly `nf_` spans, so field f of row s sits at s * nf_ + f; with 3 fields,
    // slot 2 field 1 is span 7.
    values_.insert(values_.end(), nf_, Span { 0, Unread });
}

void RowRun::SetLast(std::size_t field, const char* data, std::size_t size)
{
    // The offset is the buffer's size before the append, so the span points at the bytes appended
    // just below.
    values_[values_.size() - nf_ + field]
        = { static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(size) };
    bytes_.append(data, size);
}

void RowRun::SetLastNull(std::size_t field)
{
    values_[values_.size() - nf_ + field] = { 0, NullLength };
}

void RowRun::AppendNulls(std::int64_t id)
{
    ids_.push_back(id);
    values_.insert(values_.end(), nf_, Span { 0, NullLength });
}

void RowRun::AppendFrom(const RowRun& other, std::size_t slot)
{
    ids_.push_back(other.ids_[slot]);
    for (std::size_t f = 0; f < nf_; ++f) {
        const Span v = other.values_[slot * nf_ + f];
        // Null and unread spans carry no bytes and are copied as they are; the others get their
        // bytes appended here and an offset into this run's buffer.
        if (v.length == NullLength || v.length == Unread) {
            values_.push_back(v);
        } else {
            values_.push_back({ static_cast<std::uint32_t>(bytes_.size()), v.length });
            bytes_.append(other.bytes_, v.offset, v.length);
        }
    }
}

void RowRun::Reverse()
{
    std::reverse(ids_.begin(), ids_.end());
    // Only ids and spans move; the bytes stay put because spans address them by offset. With 4
    // rows, blocks 0↔3 and 1↔2 swap.
    for (std::size_t a = 0, b = ids_.size(); a + 1 < b; ++a, --b)
        std::swap_ranges(values_.begin() + static_cast<std::ptrdiff_t>(a * nf_),
            values_.begin() + static_cast<std::ptrdiff_t>((a + 1) * nf_),
            values_.begin() + static_cast<std::ptrdiff_t>((b - 1) * nf_));
}

std::optional<std::string> RowRun::Value(std::size_t slot, std::size_t field) const
{
    const Span v = values_[slot * nf_ + field];
    if (v.length == NullLength)
        return std::nullopt;
    return bytes_.substr(v.offset, v.length);
}

void RowRun::ValueInto(std::size_t slot, std::size_t field, std::optional<std::string>& out) const
{
    const Span v = values_[slot * nf_ + field];
    // An engaged `out` keeps its allocation through `assign`.
    if (v.length == NullLength)
        out.reset();
    else if (out)
        out->assign(bytes_, v.offset, v.length);
    else
        out.emplace(bytes_, v.offset, v.length);
}

int RowRun::Find(std::int64_t id) const
{
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    // A linear search, giving the first slot holding `id`.
    return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

} // namespace quintar::store
