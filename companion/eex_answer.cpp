// The futures mode's one answer.
#include "companion/eex_answer.h"

#include "platform/json/json.h"

namespace ampora::companion {

// Builds a fixed JSON object with an empty trade list, the error flag set and a sentence naming
// the setting that stops the request, and returns it as text.
std::string eex_answer()
{
    json::Value answer = json::Value::object();
    answer["day"] = nullptr;
    answer["trades"] = json::Value::array();
    answer["partial"] = false;
    answer["error"] = true;
    answer["detail"] = "This installation has no source of delayed EEX futures trades. Turn off EEX · Gas and power "
                       "futures under Data sources in Settings to skip this request.";
    return json::write(answer);
}

}
