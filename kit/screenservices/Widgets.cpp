#include "kit/screenservices/Widgets.h"

Widgets& Widgets::shareIntance() {
    static Widgets instance; // made once, thread-safe
    return instance;
}
