#pragma once
// The system's code page: the character set the system names its files in. Linux names files in UTF-8,
// so this is code page 65001.
int SystemCodePage();
