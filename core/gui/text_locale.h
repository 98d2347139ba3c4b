#pragma once
// The programs' texts are UTF-8. Started from a shell that sets no locale (su -, ssh, cron), the C
// library's character set is plain ASCII, and Xlib then writes the legacy name of every window
// (WM_NAME, which older window managers, task lists and tools read) from the UTF-8 bytes as if
// they were Latin-1: "Modell öffnen" becomes "Modell Ã¶ffnen".

namespace travon {

// After the QApplication is made (it takes the locale from the environment as it starts): where
// the locale's character set is not UTF-8, the characters become UTF-8 (LC_CTYPE "C.UTF-8");
// numbers, dates and messages keep the user's locale.
void UseUtf8Characters();

}  // namespace travon
