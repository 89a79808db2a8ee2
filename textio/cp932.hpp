#pragma once
// Code page 932: its byte classes, and the codes of the program's own texts for their conversion
// at compile time (textio::Text).
// ASCII stands for itself and the half-width katakana U+FF61..U+FF9F are the single bytes
// 0xA1..0xDF; every other character of a program text has its row below, sorted by code point.
// A text with a character that has no row does not compile: add the row, with the code that the
// C library's converter gives (printf 'X' | iconv -f UTF-8 -t CP932 | od -An -tx1); the tests
// check every row against that converter.

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace textio::cp932 {

struct Row {
    char32_t u;          // Unicode code point
    std::uint16_t code;  // its double-byte CP932 code: lead byte, trail byte
};

inline constexpr Row kRows[] = {
    {U'γ', 0x83C1}, {U'κ', 0x83C8}, {U'ν', 0x83CB}, {U'φ', 0x83D3}, {U'―', 0x815C}, {U'　', 0x8140},
    {U'、', 0x8141}, {U'。', 0x8142}, {U'「', 0x8175}, {U'」', 0x8176}, {U'あ', 0x82A0}, {U'い', 0x82A2},
    {U'か', 0x82A9}, {U'が', 0x82AA}, {U'ぎ', 0x82AC}, {U'く', 0x82AD}, {U'さ', 0x82B3}, {U'し', 0x82B5},
    {U'す', 0x82B7}, {U'せ', 0x82B9}, {U'だ', 0x82BE}, {U'つ', 0x82C2}, {U'て', 0x82C4}, {U'で', 0x82C5},
    {U'と', 0x82C6}, {U'な', 0x82C8}, {U'に', 0x82C9}, {U'の', 0x82CC}, {U'は', 0x82CD}, {U'ま', 0x82DC},
    {U'よ', 0x82E6}, {U'り', 0x82E8}, {U'る', 0x82E9}, {U'れ', 0x82EA}, {U'を', 0x82F0}, {U'ん', 0x82F1},
    {U'ィ', 0x8342}, {U'イ', 0x8343}, {U'ェ', 0x8346}, {U'エ', 0x8347}, {U'オ', 0x8349}, {U'ガ', 0x834B},
    {U'ク', 0x834E}, {U'コ', 0x8352}, {U'ジ', 0x8357}, {U'ス', 0x8358}, {U'ズ', 0x8359}, {U'セ', 0x835A},
    {U'タ', 0x835E}, {U'チ', 0x8360}, {U'ッ', 0x8362}, {U'デ', 0x8366}, {U'ト', 0x8367}, {U'ナ', 0x8369},
    {U'ニ', 0x836A}, {U'ノ', 0x836D}, {U'フ', 0x8374}, {U'プ', 0x8376}, {U'ベ', 0x8378}, {U'メ', 0x8381},
    {U'ュ', 0x8385}, {U'ラ', 0x8389}, {U'リ', 0x838A}, {U'ル', 0x838B}, {U'レ', 0x838C}, {U'ン', 0x8393},
    {U'・', 0x8145}, {U'ー', 0x815B}, {U'一', 0x88EA}, {U'上', 0x8FE3}, {U'下', 0x89BA}, {U'不', 0x9573}, {U'乾', 0x8AA3},
    {U'了', 0x97B9}, {U'以', 0x88C8}, {U'件', 0x8C8F}, {U'位', 0x88CA}, {U'体', 0x91CC}, {U'使', 0x8E67},
    {U'係', 0x8C57}, {U'値', 0x926C}, {U'側', 0x91A4}, {U'入', 0x93FC}, {U'内', 0x93E0}, {U'再', 0x8DC4},
    {U'処', 0x8F88}, {U'出', 0x8F6F}, {U'力', 0x97CD}, {U'半', 0x94BC}, {U'単', 0x9250}, {U'印', 0x88F3},
    {U'号', 0x8D86}, {U'名', 0x96BC}, {U'和', 0x9861}, {U'囲', 0x88CD}, {U'圧', 0x88B3}, {U'均', 0x8BCF},
    {U'外', 0x8A4F}, {U'大', 0x91E5}, {U'失', 0x8EB8}, {U'字', 0x8E9A}, {U'定', 0x92E8}, {U'密', 0x96A7},
    {U'対', 0x91CE}, {U'差', 0x8DB7}, {U'平', 0x95BD}, {U'度', 0x9378}, {U'張', 0x92A3}, {U'径', 0x8C61},
    {U'態', 0x91D4}, {U'択', 0x91F0}, {U'拡', 0x8A67}, {U'損', 0x91B9}, {U'数', 0x9094}, {U'旧', 0x8B8C}, {U'時', 0x8E9E},
    {U'最', 0x8DC5}, {U'未', 0x96A2}, {U'材', 0x8DDE}, {U'条', 0x8FF0}, {U'果', 0x89CA}, {U'格', 0x8A69},
    {U'正', 0x90B3}, {U'比', 0x94E4}, {U'気', 0x8B43}, {U'水', 0x9085}, {U'流', 0x97AC}, {U'温', 0x89B7},
    {U'湿', 0x8EBC}, {U'満', 0x969E}, {U'熱', 0x944D}, {U'燥', 0x9187}, {U'状', 0x8FF3}, {U'率', 0x97A6},
    {U'理', 0x979D}, {U'用', 0x9770}, {U'番', 0x94D4}, {U'直', 0x92BC}, {U'相', 0x918A}, {U'確', 0x8A6D}, {U'種', 0x8EED},
    {U'積', 0x90CF}, {U'算', 0x8E5A}, {U'管', 0x8AC7}, {U'範', 0x94CD}, {U'粘', 0x9453}, {U'約', 0x96F1}, {U'紙', 0x8E86},
    {U'終', 0x8F49}, {U'結', 0x8C8B}, {U'絞', 0x8D69}, {U'絶', 0x90E2}, {U'継', 0x8C70}, {U'続', 0x91B1},
    {U'縮', 0x8F6B}, {U'置', 0x9275}, {U'膨', 0x9663}, {U'蒸', 0x8FF6}, {U'表', 0x955C}, {U'補', 0x95E2},
    {U'製', 0x90BB}, {U'規', 0x8B4B}, {U'覧', 0x9797}, {U'角', 0x8A70}, {U'解', 0x89F0}, {U'計', 0x8C76},
    {U'象', 0x8FDB}, {U'質', 0x8EBF}, {U'足', 0x91AB}, {U'適', 0x934B}, {U'選', 0x9149}, {U'配', 0x947A},
    {U'量', 0x97CA}, {U'限', 0x8CC0}, {U'面', 0x96CA}, {U'類', 0x97DE}, {U'飽', 0x964F}, {U'（', 0x8169},
    {U'）', 0x816A}, {U'－', 0x817C}, {U'／', 0x815E}, {U'２', 0x8251}, {U'：', 0x8146}, {U'？', 0x8148},
    {U'Ａ', 0x8260}, {U'Ｃ', 0x8262}, {U'Ｄ', 0x8263}, {U'Ｇ', 0x8266}, {U'Ｎ', 0x826D}, {U'Ｔ', 0x8273},
    {U'ｏ', 0x828F}, {U'～', 0x8160},
};

// The byte classes of CP932: a lead byte and the trail byte that completes it make one
// double-byte character; every other byte stands alone.
constexpr bool lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The CP932 code of u: one byte for ASCII and half-width katakana, two for a row, 0 for none.
constexpr std::uint16_t code_of(char32_t u) {
    if (u < 0x80) return static_cast<std::uint16_t>(u);
    if (u >= 0xFF61 && u <= 0xFF9F) return static_cast<std::uint16_t>(u - 0xFF61 + 0xA1);
    const Row* r = std::lower_bound(std::begin(kRows), std::end(kRows), u,
                                    [](const Row& row, char32_t v) { return row.u < v; });
    return r != std::end(kRows) && r->u == u ? r->code : 0;
}

}  // namespace textio::cp932
