#pragma once

#include <QObject>

namespace ferrovel {

class Preferences;

// The "floatOnTop" preference as one observable value, shared by the board window's tool bar and the card.
class FloatOnTop final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* key = "floatOnTop";

    explicit FloatOnTop(Preferences& preferences, QObject* parent = nullptr);

    bool isOn() const { return on_; }
    // Stores the value and signals, only when it changes.
    void set(bool on);

signals:
    void changed(bool on);

private:
    Preferences& preferences_;
    bool on_ = false;
};

} // namespace ferrovel
