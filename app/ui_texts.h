// Every user-facing text of the lookup window, in code page 936 (GBK).
// The window turns them into Qt strings in one place (app/gbk.h).
#pragma once

namespace chaxun::ui {

// Window caption and control captions.
inline constexpr char kCaption[] = "\xB2\xE9\xD1\xAF V0.1";  // 查询 V0.1
inline constexpr char kGroupCaption[] =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xD2\xAA\xB2\xE9\xD1\xAF\xB5\xC4\xD0\xC5\xCF\xA2\xA3\xBA";  // 请输入要查询的信息：
inline constexpr char kPhoneCaption[] = "\xB5\xE7\xBB\xB0\xCA\xD6\xBB\xFA";  // 电话手机
inline constexpr char kIpCaption[] = "IP\xD3\xF2\xC3\xFB";                   // IP域名
inline constexpr char kIdCaption[] = "\xC9\xED\xB7\xDD\xD6\xA4";             // 身份证
inline constexpr char kPostalCaption[] = "\xD3\xCA\xB1\xE0";                 // 邮编
inline constexpr char kQueryCaption[] = "\xB2\xE9 \xD1\xAF";                 // 查 询

// Control names (object names of the widgets).
inline constexpr char kGroupName[] = "\xB7\xD6\xD7\xE9\xBF\xF2" "1";                // 分组框1
inline constexpr char kPhoneButtonName[] = "\xB0\xB4\xC5\xA5_\xB5\xE7\xBB\xB0";       // 按钮_电话
inline constexpr char kIpButtonName[] = "\xB0\xB4\xC5\xA5_IP";                        // 按钮_IP
inline constexpr char kIdButtonName[] = "\xB0\xB4\xC5\xA5_\xC9\xED\xB7\xDD\xD6\xA4";  // 按钮_身份证
inline constexpr char kPostalButtonName[] = "\xB0\xB4\xC5\xA5_\xD3\xCA\xB1\xE0";      // 按钮_邮编
inline constexpr char kInputBoxName[] = "\xB1\xE0\xBC\xAD\xBF\xF2_\xB2\xE9\xD1\xAF";  // 编辑框_查询
inline constexpr char kQueryButtonName[] = "\xB0\xB4\xC5\xA5_\xB2\xE9\xD1\xAF";       // 按钮_查询
inline constexpr char kDisplayBoxName[] = "\xB1\xE0\xBC\xAD\xBF\xF2_\xCF\xD4\xCA\xBE"; // 编辑框_显示

// Contents the program writes into the input box.
inline constexpr char kInitialInput[] = "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0";  // 区号-电话
inline constexpr char kPhoneHint[] =
    "\xC7\xF8\xBA\xC5-\xB5\xE7\xBB\xB0 \xBF\xC9\xCE\xAA" "7"
    "\xCE\xBB\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xB6\xCE";  // 区号-电话 可为7位手机号码段
inline constexpr char kPostalSample[] = "\xD6\xD8\xC7\xEC\xCA\xD0 \xC1\xBA\xC6\xBD\xCF\xD8";  // 重庆市 梁平县

// Messages.
inline constexpr char kErrorTitle[] = "\xB4\xED\xCE\xF3\xA3\xBA";  // 错误：
inline constexpr char kEmptyInputMessage[] =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xD2\xAA\xB2\xE9\xD1\xAF\xB5\xC4\xC4\xDA\xC8\xDD\xA3\xA1";  // 请输入要查询的内容！
inline constexpr char kBadInputMessage[] =
    "\xC4\xE3\xCA\xE4\xC8\xEB\xB5\xC4\xD0\xC5\xCF\xA2\xD3\xD0\xCE\xF3\xA3\xA1";  // 你输入的信息有误！
inline constexpr char kShortPhoneHint[] =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xCF\xEA\xCF\xB8\xD0\xC5\xCF\xA2\xA1\xA3\xA1\xA3\xA1\xA3";  // 请输入详细信息。。。

// Said once when another program holds the local lookup service's port:
// kPortHeldBefore + the port + kPortHeldAfter.
inline constexpr char kNoticeTitle[] = "\xCC\xE1\xCA\xBE\xA3\xBA";  // 提示：
inline constexpr char kPortHeldBefore[] = "\xB6\xCB\xBF\xDA ";  // 端口
inline constexpr char kPortHeldAfter[] =
    " \xD2\xD1\xB1\xBB\xC1\xED\xD2\xBB\xB8\xF6\xB3\xCC\xD0\xF2\xD5\xBC\xD3\xC3\xA3\xAC"  // 已被另一个程序占用，
    "\xB2\xE9\xD1\xAF\xB7\xFE\xCE\xF1\xCE\xDE\xB7\xA8\xD4\xDA\xB4\xCB\xB6\xCB\xBF\xDA\xC6\xF4\xB6\xAF\xA3\xAC"  // 查询服务无法在此端口启动，
    "\xB2\xE9\xD1\xAF\xBD\xAB\xC3\xBB\xD3\xD0\xBD\xE1\xB9\xFB\xA1\xA3"  // 查询将没有结果。
    "\xC7\xEB\xB9\xD8\xB1\xD5\xC4\xC7\xB8\xF6\xB3\xCC\xD0\xF2\xBA\xF3"  // 请关闭那个程序后
    "\xD6\xD8\xD0\xC2\xB4\xF2\xBF\xAA\xB2\xE9\xD1\xAF\xA1\xA3";  // 重新打开查询。

}  // namespace chaxun::ui
