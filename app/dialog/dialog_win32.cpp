#include "app/dialog/dialog_win32.h"
int RunWin32Dialog(const std::filesystem::path&, const std::vector<std::u16string>&) { return 0; }
