#include "MenuConfig.h"

extern "C" __attribute__((section(".menu_config"), used)) const volatile TMenuConfig MenuConfig = {
    {quillmark::contract::kMenuConfigMagic[0], quillmark::contract::kMenuConfigMagic[1],
     quillmark::contract::kMenuConfigMagic[2]},
    quillmark::contract::kMenuConfigVersion,
    {},
    {}};
