#pragma once

// Rows one query read, in the order the cursor walks them: each row's
// identity and its fields, read or not. The values stay in one byte buffer,
// so a row costs no allocation per field.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quintar::store {

class RowRun {
public:
    // Empties the run for rows of `fieldCount` fields.
    void Reset(std::size_t fieldCount);
    std::size_t FieldCount() const { return nf_; }
    std::size_t Size() const { return ids_.size(); }
    std::int64_t Id(std::size_t slot) const { return ids_[slot]; }

    // A new last row whose fields are all unread; the Set calls fill it.
    void AppendRow(std::int64_t id);
    void SetLast(std::size_t field, const char* data, std::size_t size);
    void SetLastNull(std::size_t field);
    // A row whose fields are all null: a row known only by its identity.
    void AppendNulls(std::int64_t id);
    // A copy of another run's row.
    void AppendFrom(const RowRun& other, std::size_t slot);

    // Rows read backwards come in reverse order.
    void Reverse();

    bool Has(std::size_t slot, std::size_t field) const { return values_[slot * nf_ + field].length != Unread; }
    std::optional<std::string> Value(std::size_t slot, std::size_t field) const;
    // The same into `out`, reusing its buffer.
    void ValueInto(std::size_t slot, std::size_t field, std::optional<std::string>& out) const;
    // The slot of the row `id`, or -1.
    int Find(std::int64_t id) const;

private:
    static constexpr std::uint32_t NullLength = 0xFFFFFFFF;
    static constexpr std::uint32_t Unread = 0xFFFFFFFE;
    struct Span {
        std::uint32_t offset, length;
    };
    std::size_t nf_ = 0;
    std::vector<std::int64_t> ids_;
    std::vector<Span> values_;
    std::string bytes_;
};

} // namespace quintar::store
