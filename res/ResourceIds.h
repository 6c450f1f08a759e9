#pragma once

#include <cstdint>

namespace res {

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_MAIN = 102;
constexpr int IDD_TRANSFER = 129;

// The About entry of the main dialog's system menu.
constexpr uint32_t IDM_ABOUTBOX = 0x0010;

// Icons.
constexpr int IDI_APP = 128;

// Controls of the main dialog.
constexpr int IDC_FILE_OPEN = 1001;
constexpr int IDC_EE_READ = 1003;
constexpr int IDC_LEN = 1004;
constexpr int IDC_COM1 = 1005;
constexpr int IDC_COM2 = 1010;
constexpr int IDC_COM3 = 1011;
constexpr int IDC_COM4 = 1012;
constexpr int IDC_PATH = 1021;
constexpr int IDC_LOAD_STATUS = 1024;
constexpr int IDC_EXIT = 1026;
constexpr int IDC_DELAY = 1027;
constexpr int IDC_SAVE_AS = 1028;
constexpr int IDC_HEXEDIT = 1029;
constexpr int IDC_EE_WRITE = 1030;
constexpr int IDC_BAUD = 1031;
constexpr int IDC_WPO = 1036;
constexpr int IDC_WEBLINK_MAIN = 1038;

// Controls of the transfer dialog.
constexpr int IDC_TRANSFER_CANCEL = 2;
constexpr int IDC_PROGRESS = 1000;
constexpr int IDC_TRANSFER_TOP = 1004;  // stays empty
constexpr int IDC_STATUS = 1020;

// Controls of the About box.
constexpr int IDC_ABOUT_OK = 1;
constexpr int IDC_ABOUT_CREDIT = 1022;
constexpr int IDC_WEBLINK_ABOUT = 1037;

}  // namespace res
