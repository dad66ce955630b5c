/*
 * Turns the link index a signal arrives with into the integer sent on.
 */
#include "elements/logic/chanel_to_index.h"

void TQVChanelToIndex::Signal(TData& v, uint16_t index) { ForwardInteger(v, OnIndex, index); }
