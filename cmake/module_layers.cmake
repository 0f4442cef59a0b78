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
