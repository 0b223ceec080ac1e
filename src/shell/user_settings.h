#pragma once

// The four user settings, kept as 16-bit numbers as the settings file holds
// them. A value is kept as it is read or set, out of its range included: each
// window decides what an out-of-range value means to it.

#include <cstdint>

namespace quintar {

class UserSettings {
public:
    // 1 English, 2 German, 3 French, 4 Italian, 5 Spanish.
    int Language() const { return language_; }
    // Supplier index 0-19 whose numbers order the key-blank list.
    int MasterSupplier() const { return masterSupplier_; }
    // Supplier index 0-19 whose numbers are shown as the cross-reference.
    int TargetSupplier() const { return targetSupplier_; }
    // Vehicle lock position 1-5.
    int LockPosition() const { return lockPosition_; }

    // A value that does not fit 16 bits gives the setting's default, as when
    // the file holds one.
    void SetLanguage(int value) { language_ = Fit(value, DefaultLanguage); }
    void SetMasterSupplier(int value) { masterSupplier_ = Fit(value, DefaultMasterSupplier); }
    void SetTargetSupplier(int value) { targetSupplier_ = Fit(value, DefaultTargetSupplier); }
    void SetLockPosition(int value) { lockPosition_ = Fit(value, DefaultLockPosition); }

    static constexpr std::int16_t DefaultLanguage = 2;
    static constexpr std::int16_t DefaultMasterSupplier = 1;
    static constexpr std::int16_t DefaultTargetSupplier = 4;
    static constexpr std::int16_t DefaultLockPosition = 1;

private:
    static std::int16_t Fit(int value, std::int16_t defaultValue)
    {
        return value < INT16_MIN || value > INT16_MAX ? defaultValue : static_cast<std::int16_t>(value);
    }

    std::int16_t language_ = DefaultLanguage;
    std::int16_t masterSupplier_ = DefaultMasterSupplier;
    std::int16_t targetSupplier_ = DefaultTargetSupplier;
    std::int16_t lockPosition_ = DefaultLockPosition;
};

} // namespace quintar
