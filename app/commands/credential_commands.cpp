// Commands of the provider keys and the device settings.
#include "app/command.h"

namespace quillon_lib::commands {

std::vector<Command> credential_commands()
{
    return {
        not_built("forget_session_credentials", Runs::BlockingPool),
        not_built("group_data_credentials", Runs::BlockingPool),
        not_built("read_data_credentials", Runs::BlockingPool),
        not_built("remove_data_credential", Runs::BlockingPool),
        not_built("save_data_credential", Runs::BlockingPool),
        not_built("unlock_data_credentials", Runs::BlockingPool),
        not_built("read_device_settings", Runs::BlockingPool),
        not_built("save_device_setting", Runs::BlockingPool),
    };
}

}
