#include "adb/client.h"
