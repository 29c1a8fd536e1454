/*
 * Switches message texts to "C" unless their locale is Chinese.
 */
#include "platform/text/SystemTexts.h"

#include <clocale>
#include <cstring>

void KeepSystemTextsStorable()
{
    // A null locale only queries the setting.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages && std::strncmp(messages, "zh", 2) == 0)
        return;
    std::setlocale(LC_MESSAGES, "C");
}
