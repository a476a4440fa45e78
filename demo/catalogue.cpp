/*
 * Holds two fixed tables, the listings and the films, and answers lookups and searches by scanning
 * them from the start. Both are built on first use and then stay unchanged, so the pointers handed
 * out by the lookups and the search need no freeing and stay good while the server runs. A film is
 * tied to its listing only by the code in its category field.
 */
#include "catalogue.h"

#include <algorithm>

namespace zolvue::demo {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes >= 0x80 are left alone, so UTF-8 text matches exactly and no Chinese
// byte sequence can be folded into another.
bool ContainsFolded(std::string_view text, std::string_view needle) {
  // Both sides are folded, so "SIGNAL" and "signal" find the same text and callers need not
  // prepare the query.
  auto eq = [](char a, char b) { return AsciiLower(a) == AsciiLower(b); };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(), eq) != text.end();
}

}  // namespace

// A function-local static is initialised once even when several server threads arrive together.
// The rows are in display order, not sorted by code, which rules out a binary search.
const std::vector<Category>& Categories() {
  // The service numbers its listings this way; there never was a ty14.
  static const std::vector<Category> list{
      {"ty01", "动作片"},   {"ty02", "喜剧片"},   {"ty03", "爱情片"}, {"ty04", "科幻片"}, {"ty05", "恐怖片"},
      {"ty11", "剧情片"},   {"ty08", "电视剧"},   {"ty10", "儿童片"}, {"ty12", "综艺片"}, {"ty07", "原版动漫"},
      {"ty06", "粤语动漫"}, {"ty09", "国语动漫"}, {"ty13", "粤语片"}, {"ty16", "高清片"}, {"ty15", "MTV"},
  };
  return list;
}

const Category* FindCategory(std::string_view code) {
  const auto& list = Categories();
  auto it = std::find_if(list.begin(), list.end(), [&](const Category& c) { return c.code == code; });
  return it == list.end() ? nullptr : &*it;
}

// A new film needs an unused id, since FindFilm stops at the first match, and a category code that
// Categories() lists.
const std::vector<Film>& Catalogue() {
  static const std::vector<Film> films{
      {101, "烈焰追击", 2019, "ty01", "退役特警为救搭档，只身闯入走私集团的港口仓库。"},
      {102, "断桥行动", 2021, "ty01", "一座即将被炸毁的大桥，一场与时间赛跑的营救。"},
      {103, "我的邻居是厨神", 2018, "ty02", "落魄厨师搬进老小区，用一锅红烧肉征服了整栋楼。"},
      {104, "快递小哥的奇幻一天", 2022, "ty02", "一份送错的包裹，让平凡的快递员卷入一连串乌龙事件。"},
      {105, "春日来信", 2017, "ty03", "两个陌生人通过一只旧邮筒交换书信，跨越了十年时光。"},
      {106, "海边的咖啡馆", 2020, "ty03", "她在海边开了一家咖啡馆，等一个说好要回来的人。"},
      {107, "星际信标", 2023, "ty04", "深空探测船收到来自银河边缘的神秘信号 Signal-7。"},
      {108, "第九号机器人", 2016, "ty04", "一台家务 AI 机器人开始怀疑自己是否拥有梦想。"},
      {109, "午夜回声", 2015, "ty05", "深夜电台总在零点收到一通无人说话的来电。"},
      {110, "老宅三号房", 2019, "ty05", "搬进祖宅的一家人发现，三号房的门每晚都会自己打开。"},
      {111, "父亲的渔船", 2018, "ty11", "年迈的渔夫与离家多年的儿子，在最后一次出海中和解。"},
      {112, "山村教室", 2021, "ty11", "一位年轻教师来到山村小学，改变了孩子们的命运。"},
      {113, "长安风云录", 2020, "ty08", "盛唐长安，一名不良人卷入宫廷秘案。（全 40 集）"},
      {114, "城市之光", 2022, "ty08", "三个年轻人在大城市打拼的酸甜苦辣。（全 32 集）"},
      {115, "小熊回家", 2019, "ty10", "迷路的小熊在森林朋友的帮助下踏上回家之路。"},
      {116, "纸飞机大冒险", 2023, "ty10", "一架会说话的纸飞机，带着小女孩飞越整座城市。"},
      {117, "周末歌会", 2021, "ty12", "明星与素人同台对唱的周末音乐综艺。"},
      {118, "美食寻味记", 2022, "ty12", "走遍大江南北，寻找最地道的家乡味道。"},
      {119, "Sky Pirates 天空海贼团", 2018, "ty07", "少年驾驶飞空艇，追寻传说中的浮空岛。（日语原声）"},
      {120, "魔法学院的见习生", 2020, "ty07", "一名不会魔法的少女考进了魔法学院。（日语原声，中文字幕）"},
      {121, "港湾猫侦探", 2017, "ty06", "一只聪明的流浪猫在维港边破解奇案。（粤语配音）"},
      {122, "龙舟少年", 2021, "ty06", "少年们为了端午龙舟赛日夜苦练。（粤语配音）"},
      {123, "熊猫小武僧", 2016, "ty09", "一只贪吃的熊猫意外成为寺里的小武僧。（国语配音）"},
      {124, "星河快递", 2022, "ty09", "在太空中送快递的小机器人和它的伙伴们。（国语配音）"},
      {125, "茶餐厅的故事", 2015, "ty13", "一间老字号茶餐厅里的人情冷暖。"},
      {126, "旺角夜行", 2019, "ty13", "夜班的士司机一夜之间载到的形形色色的乘客。"},
      {127, "极光之境 4K", 2023, "ty16", "在北极圈拍摄的极光影像，超高清画质呈现。"},
      {128, "深海奇观", 2021, "ty16", "潜入两千米深海，探访发光生物的世界。（1080P）"},
      {129, "夏夜晚风", 2020, "ty15", "清新民谣单曲的官方音乐录影带。"},
      {130, "霓虹 DJ 之夜", 2022, "ty15", "电子舞曲现场混音，DJ Luna 倾情演绎。"},
  };
  return films;
}

const Film* FindFilm(int id) {
  const auto& films = Catalogue();
  auto it = std::find_if(films.begin(), films.end(), [&](const Film& f) { return f.id == id; });
  return it == films.end() ? nullptr : &*it;
}

std::vector<const Film*> SearchFilms(std::string_view query) {
  std::vector<const Film*> found;
  // An empty needle is found at the start of any non-empty text, so without this check the whole
  // catalogue would come back.
  if (query.empty()) {
    return found;
  }
  // "signal-7" finds film 107 through its description, "dj" finds film 130. A film matching in
  // both fields is added once, because one condition covers both.
  for (const auto& film : Catalogue()) {
    if (ContainsFolded(film.title, query) || ContainsFolded(film.description, query)) {
      found.push_back(&film);
    }
  }
  return found;
}

}  // namespace zolvue::demo
