// A sub-folder that is not declared among the layers, which the layer check must refuse.
#pragma once
