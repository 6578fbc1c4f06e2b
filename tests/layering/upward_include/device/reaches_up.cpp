// A device-layer file that includes the program's layer: the layering check must refuse it.
#include "app/result_message.h"
