#pragma once

#include "core/prescription_design.h"

#include <QString>

#include <functional>

class QWidget;

namespace kavoru::ui {

class MessageDialog;

// The message dialog of a prescription design: the bold title in the design's success or
// error colour, the text, and the design's OK button. `onClosed` runs after it closed.
MessageDialog *showDesignMessage(QWidget *parent, const DesignTraits &traits, const QString &title,
                                 const QString &text, bool isSuccess,
                                 std::function<void()> onClosed = {});

} // namespace kavoru::ui
