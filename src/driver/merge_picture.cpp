// The Graphviz picture of a merge plan: each machine a box whose left
// column holds its inputs and right column its outputs, wires drawn from
// output to input, shared inputs fanning into both boxes, outputs both
// drive meeting in an OR, near misses dashed. Bus bits (d[0], d[1], ...)
// that play the same part are one port, d[0..7]; a kind of port with more
// members than a box can show in rows is one cell listing them.
#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <unordered_map>

#include "merge_report.h"

namespace {

enum port_role {
  wired_in, shared_in, near_in, open_in,  // inputs
  wired_out, ored_out, near_out, open_out  // outputs
};
constexpr int kRoles = 8;

struct port_group {
  std::vector<std::string> names;  // in index order for a bus run
  std::string label;
  std::string port;  // its port in the box
};

// The names of one role are gathered first, then grouped: names that
// differ only in their last number (d[0], d[1], ...; a_0_, a_1_, ...) and
// whose numbers follow each other make one group, d[0..7] or a_0_ .. a_7_.
struct box_side {
  std::vector<std::string> names[kRoles];
  std::vector<port_group> groups[kRoles];
  std::unordered_map<std::string, std::size_t> group_of[kRoles];  // name -> group
  bool collapsed[kRoles] = {};
};

// The last run of digits of `name`, when something comes before it.
bool split_index(const std::string& name, std::size_t& start, std::size_t& end, long& index) {
  std::size_t e = name.size();
  while (e > 0 && !std::isdigit(static_cast<unsigned char>(name[e - 1]))) --e;
  std::size_t b = e;
  while (b > 0 && std::isdigit(static_cast<unsigned char>(name[b - 1]))) --b;
  if (e == 0 || b == 0 || e - b > 9) return false;
  start = b;
  end = e;
  index = std::stol(name.substr(b, e - b));
  return true;
}

std::string run_label(const std::vector<std::string>& names, long first, long last) {
  if (names.size() == 1) return names.front();
  const std::string& name = names.front();
  std::size_t b = 0, e = 0;
  long index = 0;
  split_index(name, b, e, index);
  const char open = name[b - 1];
  const std::string close = name.substr(e);
  const bool bracketed = (open == '[' && close == "]") || (open == '<' && close == ">") ||
                         (open == '(' && close == ")");
  if (bracketed)
    return name.substr(0, b) + std::to_string(first) + ".." + std::to_string(last) + close;
  return names.front() + " .. " + names.back();
}

void group_ports(box_side& side, int role) {
  struct member {
    long index;
    std::string name;
  };
  std::vector<std::string> order;  // keys, first seen first
  std::unordered_map<std::string, std::vector<member>> by_key;
  for (const std::string& name : side.names[role]) {
    std::size_t b = 0, e = 0;
    long index = 0;
    std::string key = split_index(name, b, e, index)
                          ? name.substr(0, b) + '\x01' + name.substr(e)
                          : '\x02' + name;
    auto& members = by_key[key];
    if (members.empty()) order.push_back(key);
    members.push_back({key[0] == '\x02' ? 0 : index, name});
  }
  for (const std::string& key : order) {
    std::vector<member>& members = by_key[key];
    std::stable_sort(members.begin(), members.end(),
                     [](const member& x, const member& y) { return x.index < y.index; });
    for (std::size_t i = 0; i < members.size();) {
      std::size_t j = i + 1;
      while (j < members.size() && members[j].index == members[j - 1].index + 1) ++j;
      port_group g;
      for (std::size_t k = i; k < j; ++k) {
        side.group_of[role][members[k].name] = side.groups[role].size();
        g.names.push_back(members[k].name);
      }
      g.label = run_label(g.names, members[i].index, members[j - 1].index);
      side.groups[role].push_back(std::move(g));
      i = j;
    }
  }
}

void add_port(box_side& side, int role, const std::string& name) {
  side.names[role].push_back(name);
}

const std::string& group_label(const port_group& g) { return g.label; }

std::string html(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r + "\"";
}

// Colours: wires blue, shared inputs green, ORed outputs red, near misses
// orange; open ports white.
const char* const kFill[kRoles] = {"#d6e4ff", "#d9f2d9", "#ffe0b3", "#ffffff",
                                   "#d6e4ff", "#ffd6d6", "#ffe0b3", "#ffffff"};
const char* const kRoleName[kRoles] = {"wired inputs",  "shared inputs", "near-miss inputs",
                                       "inputs",        "wired outputs", "ORed outputs",
                                       "near-miss outputs", "outputs"};
constexpr std::size_t kRowsPerRole = 24;  // more groups than this: one listing cell

// The names of a collapsed role, a few per line.
std::string listing(const std::vector<port_group>& groups, const char* role) {
  std::size_t names = 0;
  for (const port_group& g : groups) names += g.names.size();
  std::string text = "<B>" + std::to_string(names) + " " + role + "</B>";
  std::size_t on_line = 0, line_length = 0;
  for (const port_group& g : groups) {
    const std::string label = group_label(g);
    if (on_line == 0 || line_length + label.size() > 60) {
      text += "<BR/>";
      on_line = 0;
      line_length = 0;
    } else {
      text += "  ";
    }
    text += html(label);
    ++on_line;
    line_length += label.size() + 2;
  }
  return text;
}

}  // namespace

std::string merge_report_dot(const merge_plan& plan) {
  box_side sides[2];
  // Roles of every port.
  std::unordered_map<std::string, int> input_role[2], output_role[2];
  for (const planned_wire& w : plan.wires) {
    input_role[1 - w.source][w.signal] = wired_in;
    output_role[w.source][w.signal] = wired_out;
  }
  for (const near_miss& n : plan.near_misses) {
    if (n.kind == near_miss::internal_signal) continue;
    input_role[n.machine].emplace(n.signal, near_in);
    output_role[n.other_machine].emplace(n.other, near_out);
  }
  // Ports in the result's order, then the wired ones in wire order.
  for (const kept_signal& s : plan.inputs)
    for (int j = 0; j < 2; ++j)
      if (s.machines & (1 << j)) {
        int role = s.machines == 3 ? shared_in : open_in;
        auto found = input_role[j].find(s.signal);
        if (role == open_in && found != input_role[j].end()) role = found->second;
        add_port(sides[j], role, s.signal);
      }
  for (const kept_signal& s : plan.outputs)
    for (int j = 0; j < 2; ++j)
      if (s.machines & (1 << j)) {
        int role = s.machines == 3 ? ored_out : open_out;
        auto found = output_role[j].find(s.signal);
        if (role == open_out && found != output_role[j].end()) role = found->second;
        add_port(sides[j], role, s.signal);
      }
  for (const planned_wire& w : plan.wires) {
    add_port(sides[w.source], wired_out, w.signal);
    add_port(sides[1 - w.source], wired_in, w.signal);
  }
  // Port names, collapsing crowded roles.
  for (int j = 0; j < 2; ++j)
    for (int role = 0; role < kRoles; ++role) {
      group_ports(sides[j], role);
      auto& groups = sides[j].groups[role];
      sides[j].collapsed[role] = groups.size() > kRowsPerRole;
      for (std::size_t g = 0; g < groups.size(); ++g)
        groups[g].port = sides[j].collapsed[role] ? "r" + std::to_string(role)
                                                  : "r" + std::to_string(role) + "_" +
                                                        std::to_string(g);
    }
  auto port_of = [&](int machine, int role, const std::string& name) {
    const box_side& side = sides[machine];
    const std::string box = std::string("m") + char('0' + machine);
    auto found = side.group_of[role].find(name);
    if (found == side.group_of[role].end()) return box;
    return box + ":" + side.groups[role][found->second].port;
  };

  std::ostringstream out;
  const std::string result = plan.names[0] + "_" + plan.names[1];
  int ored = 0;
  for (const kept_signal& s : plan.outputs) ored += s.machines == 3;
  out << "digraph " << quoted(result) << " {\n";
  out << "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=12, labelloc=t, nodesep=0.25, "
         "ranksep=1.2, label="
      << quoted(plan.machines[0].file + " + " + plan.machines[1].file + " -> " + result +
                ".blif: " + std::to_string(plan.wires.size()) + " wires, " +
                std::to_string(ored) + " ORed outputs, " +
                std::to_string(plan.near_misses.size()) + " near misses\n"
                "blue: wire   green: shared input   red: output both drive (ORed)   "
                "orange, dashed: near miss, not wired")
      << "];\n";
  out << "  node [fontname=\"Helvetica\", fontsize=10];\n";
  out << "  edge [fontname=\"Helvetica\", fontsize=9];\n";

  for (int j = 0; j < 2; ++j) {
    const machine_summary& s = plan.machines[j];
    out << "  m" << j << " [shape=plaintext, label=<<TABLE BORDER=\"1\" CELLBORDER=\"0\" "
           "CELLSPACING=\"0\" CELLPADDING=\"0\">\n";
    out << "    <TR><TD COLSPAN=\"2\" BORDER=\"1\" BGCOLOR=\"#eeeeee\"><B>" << html(s.file) << "</B> (inst"
        << j << ")<BR/>" << s.latches << " latches, " << s.covers << " covers"
        << (s.clock.present() ? ", clock " + html(s.clock.type + " " + s.clock.control)
                              : std::string())
        << "</TD></TR>\n";
    // Left column: the inputs, right column: the outputs, role by role.
    std::vector<std::string> cells[2];
    for (int role = 0; role < kRoles; ++role) {
      const auto& groups = sides[j].groups[role];
      if (groups.empty()) continue;
      std::vector<std::string>& column = cells[role < 4 ? 0 : 1];
      const std::string align = role < 4 ? "LEFT" : "RIGHT";
      if (sides[j].collapsed[role]) {
        column.push_back("<TD PORT=\"" + groups.front().port + "\" BGCOLOR=\"" + kFill[role] +
                         "\" ALIGN=\"" + align + "\" BALIGN=\"" + align + "\">" +
                         listing(groups, kRoleName[role]) + "</TD>");
        continue;
      }
      for (const port_group& g : groups)
        column.push_back("<TD PORT=\"" + g.port + "\" BGCOLOR=\"" + kFill[role] + "\" ALIGN=\"" +
                         align + "\">" + html(group_label(g)) + "</TD>");
    }
    // Each column a table of its own, so that a tall cell on one side
    // does not stretch the rows of the other.
    if (cells[0].empty() && cells[1].empty()) {
      out << "    <TR><TD COLSPAN=\"2\">no inputs, no outputs</TD></TR>\n";
    } else {
      out << "    <TR>";
      for (int c = 0; c < 2; ++c) {
        out << "<TD BORDER=\"0\" VALIGN=\"TOP\" CELLPADDING=\"0\">";
        if (!cells[c].empty()) {
          out << "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\">";
          for (const std::string& cell : cells[c]) out << "<TR>" << cell << "</TR>";
          out << "</TABLE>";
        }
        out << "</TD>";
      }
      out << "</TR>\n";
    }
    out << "  </TABLE>>];\n";
  }

  // Wires, one edge per pair of ports, its tooltip naming each wire.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> edges;
  std::vector<std::pair<std::string, std::string>> edge_order;
  for (const planned_wire& w : plan.wires) {
    const auto key = std::make_pair(port_of(w.source, wired_out, w.signal),
                                    port_of(1 - w.source, wired_in, w.signal));
    auto& names = edges[key];
    if (names.empty()) edge_order.push_back(key);
    names.push_back(plan.names[w.source] + "." + w.signal + " -> " + plan.names[1 - w.source] +
                    "." + w.signal);
  }
  for (const auto& key : edge_order) {
    const auto& names = edges[key];
    std::string tooltip;
    for (const std::string& n : names) tooltip += (tooltip.empty() ? "" : "\n") + n;
    out << "  " << key.first << ":e -> " << key.second << ":w [color=\"#2255cc\", penwidth="
        << (names.size() > 1 ? 2.5 : 1.2) << ", tooltip=" << quoted(tooltip);
    if (names.size() > 1) out << ", label=" << quoted(std::to_string(names.size()));
    out << "];\n";
  }

  // Shared inputs and ORed outputs: one node each, or one for all when many.
  auto fan = [&](int role, const char* node, const char* shape, const char* colour,
                 bool into) {
    const auto& groups = sides[0].groups[role];
    if (groups.empty()) return;
    const bool many = sides[0].collapsed[role];
    for (std::size_t g = 0; g < (many ? 1 : groups.size()); ++g) {
      const std::string id = std::string(node) + std::to_string(g);
      std::size_t names = 0;
      for (const port_group& each : groups) names += each.names.size();
      std::string label = many ? std::to_string(names) + " " + kRoleName[role]
                               : group_label(groups[g]);
      if (role == ored_out) label += many ? " (each the OR of both)" : "\n(OR of both)";
      std::string tooltip;
      for (std::size_t k = many ? 0 : g; k < (many ? groups.size() : g + 1); ++k)
        for (const std::string& n : groups[k].names) tooltip += (tooltip.empty() ? "" : " ") + n;
      out << "  " << id << " [shape=" << shape << ", style=filled, fillcolor=\"" << kFill[role]
          << "\", color=\"" << colour << "\", label=" << quoted(label)
          << ", tooltip=" << quoted(tooltip) << "];\n";
      for (int j = 0; j < 2; ++j) {
        const std::string port = "m" + std::to_string(j) + ":" + sides[j].groups[role][g].port;
        if (into)
          out << "  " << id << " -> " << port << ":w [color=\"" << colour << "\"];\n";
        else
          out << "  " << port << ":e -> " << id << " [color=\"" << colour << "\"];\n";
      }
    }
  };
  fan(shared_in, "shared", "box", "#2e8b2e", true);
  fan(ored_out, "ored", "box", "#cc2222", false);

  // Near misses, dashed, from the output to the input it was perhaps meant for.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> misses;
  std::vector<std::pair<std::string, std::string>> miss_order;
  for (const near_miss& n : plan.near_misses) {
    if (n.kind == near_miss::internal_signal) continue;
    const auto key = std::make_pair(port_of(n.other_machine, near_out, n.other),
                                    port_of(n.machine, near_in, n.signal));
    auto& names = misses[key];
    if (names.empty()) miss_order.push_back(key);
    names.push_back(plan.names[n.other_machine] + "." + n.other + " ~ " + plan.names[n.machine] +
                    "." + n.signal);
  }
  for (const auto& key : miss_order) {
    const auto& names = misses[key];
    std::string tooltip;
    for (const std::string& n : names) tooltip += (tooltip.empty() ? "" : "\n") + n;
    out << "  " << key.first << ":e -> " << key.second
        << ":w [color=\"#e08000\", style=dashed, constraint=false, label=\"near miss\", "
           "fontcolor=\"#e08000\", tooltip="
        << quoted(tooltip) << "];\n";
  }
  out << "}\n";
  return out.str();
}
