# Which module folders each module may include from. A module reaches only down: platform is the
# bottom; engine and library stand on platform; energy on library; agent on energy and library; the
# page's configuration on platform; app on everything. Tests and benchmarks may include anything.
set(AMPORA_LAYER_MODULES platform engine library energy agent ui app)
set(AMPORA_LAYER_platform platform)
set(AMPORA_LAYER_engine engine platform)
set(AMPORA_LAYER_library library platform)
set(AMPORA_LAYER_energy energy library platform)
set(AMPORA_LAYER_agent agent energy library platform)
set(AMPORA_LAYER_ui ui platform)
set(AMPORA_LAYER_app app agent energy library engine ui platform)
# Every top-level folder an include may name; includes of anything else (system headers) are not ours.
set(AMPORA_LAYER_FOLDERS ${AMPORA_LAYER_MODULES} companion tests bench tools)
# Inside the big modules the sub-folders stand in layers too, listed from the bottom up: a sub-folder
# may include itself and the sub-folders listed before it, never one listed after it nor the module's
# own loose files (which stand above every sub-folder). A new sub-folder must be listed here.
set(AMPORA_SUBLAYER_MODULES energy agent library)
# energy: where the services are and how to ask them; the snapshot's records; the hourly store; the
# sources; the captures that read them into a snapshot; the catalogue that keeps and serves captures.
set(AMPORA_SUBLAYER_energy services records hourly sources snapshot catalogue)
# agent: the permission policy and the chat's access rules; finding, launching and reading an agent
# program; the adapters of each program; the host's runs; the project's turns and tools.
set(AMPORA_SUBLAYER_agent permissions programs adapters host project)
# library: files and their handles; the workflows; the store; the page-text cache; the original actions
# that hand files and folders to the desktop. The loose files (the library's state and access) stand on top.
set(AMPORA_SUBLAYER_library files workflows store reader_cache original_action)
