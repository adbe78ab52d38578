#pragma once
// The conduction function and diffusion direction of the diffusion dialogs
// go together: the two-sided functions (2 and 3, which use the second beta)
// with "F. and B.", the one-sided ones with "Forward" or "Backward".
#include <QPixmap>

class QComboBox;
class QWidget;

namespace sx {

class TRadioGroup;

enum TDiffDirectionItem { ddForward = 0, ddBackward = 1, ddForwardAndBackward = 2 };

inline bool TwoSidedDiffFunction(int function) { return function == 2 || function == 3; }

// Couples the inputs: a function the user picks sets the direction that goes
// with it (as if the user had chosen it); a direction, chosen by the user or
// set so, enables beta2 for "F. and B." and picks a function that goes with
// it without starting the first rule again.
void CoupleDiffusionInputs(QComboBox* function, TRadioGroup* direction, QWidget* beta2);

// The formula of conduction function 0..3, black on transparent, 202 x 16.
QPixmap DiffFunctionPicture(int function);

} // namespace sx
