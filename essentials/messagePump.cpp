/*
 * Defines the one message pump state that the program shares.
 */
#include "essentials/messagePump.h"

MessagePumpState GlobalMessagePumpState;
