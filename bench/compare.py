#!/usr/bin/env python3
"""Runs flowmill-loopback and iperf3 side by side on loopback and prints their ratios.

Measures, in one run on this machine:
  1. TCP throughput of one connection with 60,000-byte sends: the context's own socket buffers
     against iperf3's defaults and against iperf3 -w 65535, and 4 MiB buffers with 64 KiB reads
     against iperf3 -w 4M;
  2. UDP packet rate at 64- and 1,470-byte payloads, no rate limit, at equal socket buffers: the
     context's 65,535 bytes against iperf3 -w 65535, and 4 MiB against iperf3 -w 4M;
  3. rate accuracy at 100 Mbit/s and 1 Gbit/s UDP (long-term error, worst 100 ms window);
  4. pacing at a fixed 1 ms and 10 ms between packets (gaps on the wire, CPU used);
  5. CPU per Gbit/s.
Wire timings come from a tcpdump capture on lo (needs root or CAP_NET_RAW), the same for both
programs; CPU times are the rusage of every process of a run (iperf3: server and client).
--congestion gives every TCP socket of both programs the congestion control named (through
bench/congestion/congestion_preload.c, built on first use); the output names it either way.
--cpus pins both programs to the same two processors (ours: the process; iperf3: server on the
first, client on the second). --realtime runs both under SCHED_FIFO in the rate and pacing tests,
so that the wire figures of a busy machine show each program's pacing rather than the scheduler's
stalls (throughput and packet rates stay under the normal scheduler, which they depend on).
--before runs a second flowmill-loopback (another build, e.g. of the previous commit) in tests 1 to
3 as well: each repetition runs before, ours and iperf3 in turn, so the three share the machine's
state; the ratios after / before come from the medians.
"""
import argparse
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "build", "tools", "flowmill-loopback", "flowmill-loopback")
PIN = {"ours": [], "server": [], "client": []}  # taskset prefixes, set by --cpus


def congestion_control(forced):
    with open("/proc/sys/net/ipv4/tcp_congestion_control") as f:
        cc = f.read().strip()
    with open("/proc/sys/net/core/default_qdisc") as f:
        qdisc = f.read().strip()
    if forced:
        return "%s (forced on every socket; machine default %s, qdisc %s)" % (forced, cc, qdisc)
    return "%s (machine default, qdisc %s)" % (cc, qdisc)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def force_congestion(name):
    """Builds the preload helper and sets the environment every child inherits."""
    src = os.path.join(HERE, "congestion", "congestion_preload.c")
    lib = os.path.join(tempfile.gettempdir(), "flowmill-congestion-preload.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", lib, src, "-ldl"], check=True)
    os.environ["LD_PRELOAD"] = lib
    os.environ["FLOWMILL_BENCH_CONGESTION"] = name


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as t, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
        t.bind(("127.0.0.1", 0))
        port = t.getsockname()[1]
        u.bind(("127.0.0.1", port))
        return port


class Proc:
    """A child process whose output goes to a file and whose rusage is kept when it ends."""

    def __init__(self, args):
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.p = subprocess.Popen(args, stdout=self.out, stderr=self.err)
        self.cpu = 0.0
        self.status = None

    def wait(self, timeout=120):
        deadline = time.time() + timeout
        while True:
            pid, status, ru = os.wait4(self.p.pid, os.WNOHANG)
            if pid:
                self.p.returncode = os.waitstatus_to_exitcode(status)
                self.cpu = ru.ru_utime + ru.ru_stime
                self.status = self.p.returncode
                return self
            if time.time() > deadline:
                self.p.kill()
            time.sleep(0.01)

    def stdout(self):
        self.out.seek(0)
        return self.out.read().decode()

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode()


class Capture:
    """tcpdump of the UDP datagrams to one port on lo, nanosecond stamps, headers only."""

    def __init__(self, port):
        self.file = tempfile.NamedTemporaryFile(suffix=".pcap", delete=False).name
        self.p = subprocess.Popen(["tcpdump", "-i", "lo", "-n", "-s", "64", "-B", "262144", "--time-stamp-precision=nano",
                                   "-w", self.file, "udp", "and", "dst", "port", str(port)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for line in self.p.stderr:  # "listening on lo ..."
            if b"listening" in line:
                break

    def stop(self):
        time.sleep(0.2)
        self.p.send_signal(signal.SIGINT)
        self.p.wait(10)
        packets = []  # (ns, udp payload bytes)
        with open(self.file, "rb") as f:
            data = f.read()
        os.unlink(self.file)
        at = 24
        while at + 16 <= len(data):
            sec, nsec, incl, orig = struct.unpack_from("<IIII", data, at)
            ihl = (data[at + 16 + 14] & 0x0F) * 4
            packets.append((sec * 1_000_000_000 + nsec, orig - 14 - ihl - 8))
            at += 16 + incl
        return packets


def run_ours(seconds, sets, tool_args=(), tool=None):
    args = PIN["ours"] + [tool or TOOL, "--trace", "0", "--seconds", str(seconds)] + list(tool_args)
    for s in sets:
        args += ["--set", s]
    p = Proc(args).wait()
    if p.status != 0:
        sys.exit("flowmill-loopback failed (%s): %s" % (p.status, p.stderr()))
    return json.loads(p.stdout()), p.cpu


def run_iperf(seconds, port, client_args):
    server = Proc(PIN["server"] + ["iperf3", "-s", "-1", "-p", str(port)])
    for _ in range(300):  # until it listens (a probe connection would count as its one test)
        listening = subprocess.run(["ss", "-Hltn", "sport = :%d" % port], capture_output=True, text=True).stdout
        if listening.strip():
            break
        time.sleep(0.01)
    client = Proc(PIN["client"] + ["iperf3", "-c", "127.0.0.1", "-p", str(port), "-t", str(seconds), "--json"] + client_args).wait()
    server.wait(30)
    result = json.loads(client.stdout())
    if "error" in result:
        sys.exit("iperf3 failed: " + result["error"])
    return result, client.cpu + server.cpu


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2


def fmt(values):
    return "[" + ", ".join("%.2f" % v for v in values) + "]"


def mean(values):
    return sum(values) / len(values) if values else 0.0


def ours_rate_bps(side):
    kbps = side["throughputKbps"]
    return mean(kbps) * 1000.0


def rate_figures(packets, target_bps, window_ns=100_000_000):
    """Long-term error and the worst full 100 ms window, from the capture, in percent."""
    if len(packets) < 2:
        return None
    t0, t1 = packets[0][0], packets[-1][0]
    total_bits = sum(b for _, b in packets[:-1]) * 8
    long_term = total_bits / ((t1 - t0) / 1e9)
    windows = {}
    for t, b in packets:
        windows[(t - t0) // window_ns] = windows.get((t - t0) // window_ns, 0) + b
    full = [windows.get(i, 0) * 8 / (window_ns / 1e9) for i in range(0, (t1 - t0) // window_ns)]
    worst = max(abs(w - target_bps) for w in full[1:]) if len(full) > 1 else 0.0
    return {"achievedMbps": long_term / 1e6, "longTermErrorPct": 100.0 * (long_term - target_bps) / target_bps,
            "worst100msErrorPct": 100.0 * worst / target_bps, "windows": len(full) - 1}


def gap_figures(packets):
    gaps = sorted((b[0] - a[0]) / 1e6 for a, b in zip(packets, packets[1:]))
    if not gaps:
        return None
    pick = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))]
    return {"packets": len(packets), "medianMs": pick(0.5), "p10Ms": pick(0.1), "p90Ms": pick(0.9),
            "p99Ms": pick(0.99), "maxMs": gaps[-1]}


def udp_sets(port, size, extra=()):
    return ["s1.protocol=UDP", "r1.protocol=UDP", "s1.port=%d" % port, "r1.port=%d" % port, "s1.size=%d" % size] + list(extra)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seconds", type=float, default=5.0, help="length of each run (default 5)")
    ap.add_argument("--repeat", type=int, default=3, help="alternating runs of tests 1 and 2 (default 3)")
    ap.add_argument("--tool-args", default="", help="extra flowmill-loopback options, e.g. '--socket-buffer 4194304'")
    ap.add_argument("--json", help="also write every figure to this file")
    ap.add_argument("--tool", default=TOOL, help="the flowmill-loopback to run (default: this tree's build)")
    ap.add_argument("--before", help="another flowmill-loopback run alongside in tests 1 to 3 (the build before a change)")
    ap.add_argument("--congestion", help="TCP congestion control of every socket of both programs, e.g. cubic")
    ap.add_argument("--cpus", help="pin both programs to these two processors, e.g. 4,5")
    ap.add_argument("--realtime", action="store_true",
                    help="run both programs under SCHED_FIFO (chrt -f 50; root) in the rate and pacing tests: "
                         "their wire figures then show the programs' own pacing, not the stalls other load on "
                         "the machine causes")
    ap.add_argument("--only", default="tcp,udp,rate,pacing", help="tests to run (default: tcp,udp,rate,pacing)")
    opts = ap.parse_args()
    tool = opts.tool
    if not os.access(tool, os.X_OK):
        sys.exit("build flowmill-loopback first: " + tool)
    globals()["TOOL"] = tool
    before = opts.before
    if before and not os.access(before, os.X_OK):
        sys.exit("no such flowmill-loopback: " + before)
    if opts.congestion:
        force_congestion(opts.congestion)
    if opts.cpus:
        a, b = opts.cpus.split(",")
        PIN.update(ours=["taskset", "-c", opts.cpus], server=["taskset", "-c", a], client=["taskset", "-c", b])
    only = opts.only.split(",")
    opts.tool_args = opts.tool_args.split()
    secs = opts.seconds
    isecs = max(1, int(round(secs)))
    out = {"congestionControl": congestion_control(opts.congestion), "loadAverageStart": load_average(), "cpus": opts.cpus or "any",
           "realtime": opts.realtime, "before": before}
    print("TCP congestion control %s, processors %s%s, load average %s"
          % (out["congestionControl"], out["cpus"], ", SCHED_FIFO for rate and pacing" if opts.realtime else "", out["loadAverageStart"]))

    tcp_cases = (("tcp", "context's socket buffers / iperf3 defaults", [], []),
                 ("tcp64k", "context's 65,535-byte socket buffers / iperf3 -w 65535", [], ["-w", "65535"]),
                 ("tcp4m", "4 MiB buffers, 64 KiB reads / iperf3 -w 4M",
                  ["--socket-buffer", "4194304", "--tcp-receive-size", "65536"], ["-w", "4M"]))
    for key, title, ours_args, ip_args in tcp_cases if "tcp" in only else ():
        print("1. TCP throughput, one connection, 60,000-byte sends, %s (median of %d alternating runs)"
              % (title, opts.repeat))
        runs = []
        for _ in range(opts.repeat):
            tcp_sets = lambda port: ["s1.port=%d" % port, "r1.port=%d" % port, "s1.size=60000"]
            if before:
                b, b_cpu = run_ours(secs, tcp_sets(free_port()), opts.tool_args + ours_args, before)
                b_run = (ours_rate_bps(b["receivers"][0]), b_cpu / secs)
            ours, ours_cpu = run_ours(secs, tcp_sets(free_port()), opts.tool_args + ours_args)
            ip, ip_cpu = run_iperf(isecs, free_port(), ["-l", "60000"] + ip_args)
            e = ip["end"]["sum_received"]
            runs.append((ours_rate_bps(ours["receivers"][0]), ours_cpu / secs, e["bits_per_second"], ip_cpu / e["seconds"])
                        + (b_run if before else (1.0, 0.0)))
        ours_bps, ours_cores, ip_bps, ip_cores, b_bps, b_cores = (median([r[i] for r in runs]) for i in range(6))
        out[key] = {"oursGbps": ours_bps / 1e9, "iperf3Gbps": ip_bps / 1e9, "ratio": ours_bps / ip_bps,
                    "oursRunsGbps": [r[0] / 1e9 for r in runs], "iperf3RunsGbps": [r[2] / 1e9 for r in runs],
                    "oursCpuPerGbps": ours_cores / (ours_bps / 1e9), "iperf3CpuPerGbps": ip_cores / (ip_bps / 1e9)}
        print("   ours %.2f Gbit/s, iperf3 %.2f Gbit/s, ratio %.2f  (runs: ours %s, iperf3 %s)"
              % (ours_bps / 1e9, ip_bps / 1e9, ours_bps / ip_bps, fmt(out[key]["oursRunsGbps"]),
                 fmt(out[key]["iperf3RunsGbps"])))
        if before:
            out[key].update(beforeGbps=b_bps / 1e9, beforeRunsGbps=[r[4] / 1e9 for r in runs],
                            beforeCpuPerGbps=b_cores / (b_bps / 1e9), afterOverBefore=ours_bps / b_bps)
            print("   before %.2f Gbit/s (runs %s), after / before %.2f, before / iperf3 %.2f"
                  % (b_bps / 1e9, fmt(out[key]["beforeRunsGbps"]), ours_bps / b_bps, b_bps / ip_bps))

    if "udp" in only:
        udp_cases = (("", "context's 65,535-byte socket buffers / iperf3 -w 65535", [], ["-w", "65535"]),
                     ("_4m", "4 MiB socket buffers / iperf3 -w 4M", ["--socket-buffer", "4194304"], ["-w", "4M"]))
        for suffix, title, ours_args, ip_args in udp_cases:
            print("2. UDP packet rate, no rate limit, %s (received packets per second, median of %d)" % (title, opts.repeat))
            for size in (64, 1470):
                runs = []
                for _ in range(opts.repeat):
                    if before:
                        b, b_cpu = run_ours(secs, udp_sets(free_port(), size), opts.tool_args + ours_args, before)
                        b_run = (ours_rate_bps(b["receivers"][0]) / 8 / size, b_cpu / secs)
                    port = free_port()
                    ours, ours_cpu = run_ours(secs, udp_sets(port, size), opts.tool_args + ours_args)
                    r = ours["receivers"][0]
                    lost = ours["senders"][0]["packetsSent"] - r["packetsReceived"]
                    ip, ip_cpu = run_iperf(isecs, free_port(), ["-u", "-b", "0", "-l", str(size)] + ip_args)
                    e = ip["end"]["sum"]
                    runs.append((ours_rate_bps(r) / 8 / size, ours_rate_bps(ours["senders"][0]) / 8 / size, lost, ours_cpu / secs,
                                 (e["packets"] - e["lost_packets"]) / e["seconds"], e["packets"] / e["seconds"], e["lost_packets"],
                                 ip_cpu / e["seconds"]) + (b_run if before else (1.0, 0.0)))
                m = [median([r[i] for r in runs]) for i in range(10)]
                key = "udp%d%s" % (size, suffix)
                out[key] = {"oursPps": m[0], "oursSentPps": m[1], "oursLost": m[2], "iperf3Pps": m[4], "iperf3SentPps": m[5],
                            "iperf3Lost": m[6], "ratio": m[0] / m[4], "oursRunsPps": [r[0] for r in runs],
                            "iperf3RunsPps": [r[4] for r in runs],
                            "oursCpuPerGbps": m[3] / (m[0] * size * 8 / 1e9), "iperf3CpuPerGbps": m[7] / (m[4] * size * 8 / 1e9),
                            "oursCpuPerMpkt": m[3] / (m[0] / 1e6), "iperf3CpuPerMpkt": m[7] / (m[4] / 1e6)}
                print("   %4d bytes: ours %.0f p/s (sent %.0f, lost %d), iperf3 %.0f p/s (sent %.0f, lost %d), ratio %.2f"
                      % (size, m[0], m[1], m[2], m[4], m[5], m[6], m[0] / m[4]))
                print("              runs: ours %s, iperf3 %s"
                      % (fmt(out[key]["oursRunsPps"]), fmt(out[key]["iperf3RunsPps"])))
                if before:
                    out[key].update(beforePps=m[8], beforeRunsPps=[r[8] for r in runs], afterOverBefore=m[0] / m[8],
                                    beforeCpuPerGbps=m[9] / (m[8] * size * 8 / 1e9), beforeCpuPerMpkt=m[9] / (m[8] / 1e6))
                    print("              before %.0f p/s (runs %s), after / before %.2f, before / iperf3 %.2f"
                          % (m[8], fmt(out[key]["beforeRunsPps"]), m[0] / m[8], m[8] / m[4]))

    if opts.realtime:  # only where the wire's timing is measured: throughput is the scheduler's own business
        for key in PIN:
            PIN[key] = ["chrt", "-f", "50"] + PIN[key]
    if "rate" in only:
        print("3. Rate accuracy, UDP 1,470-byte payloads (from the capture)")
        for mbps in (100, 1000):
            port = free_port()
            cap = Capture(port)
            run_ours(secs, udp_sets(port, 1470, ["s1.kbps=%d" % (mbps * 1000)]), opts.tool_args)
            ours = rate_figures(cap.stop(), mbps * 1e6)
            port = free_port()
            cap = Capture(port)
            run_iperf(isecs, port, ["-u", "-b", "%dM" % mbps, "-l", "1470"])
            ip = rate_figures(cap.stop(), mbps * 1e6)
            out["rate%d" % mbps] = {"ours": ours, "iperf3": ip}
            print("   %4d Mbit/s: ours %.2f Mbit/s (long-term %+.3f%%, worst 100 ms %.2f%%); iperf3 %.2f Mbit/s (%+.3f%%, %.2f%%)"
                  % (mbps, ours["achievedMbps"], ours["longTermErrorPct"], ours["worst100msErrorPct"],
                     ip["achievedMbps"], ip["longTermErrorPct"], ip["worst100msErrorPct"]))
            if before:
                port = free_port()
                cap = Capture(port)
                run_ours(secs, udp_sets(port, 1470, ["s1.kbps=%d" % (mbps * 1000)]), opts.tool_args, before)
                b = rate_figures(cap.stop(), mbps * 1e6)
                out["rate%d" % mbps]["before"] = b
                print("               before %.2f Mbit/s (long-term %+.3f%%, worst 100 ms %.2f%%)"
                      % (b["achievedMbps"], b["longTermErrorPct"], b["worst100msErrorPct"]))

    if "pacing" in only:
        print("4. Pacing, one 1,470-byte datagram every 1 ms and 10 ms (gaps on the wire)")
        for delay in (1, 10):
            port = free_port()
            cap = Capture(port)
            _, ours_cpu = run_ours(secs, udp_sets(port, 1470, ["s1.delay=%d" % delay]), opts.tool_args)
            ours = gap_figures(cap.stop())
            ours["cpuPct"] = 100.0 * ours_cpu / secs
            port = free_port()
            cap = Capture(port)
            rate = 1470 * 8 * 1000 // delay
            _, ip_cpu = run_iperf(isecs, port, ["-u", "-b", str(rate), "-l", "1470"])
            ip = gap_figures(cap.stop())
            ip["cpuPct"] = 100.0 * ip_cpu / isecs
            out["pacing%d" % delay] = {"ours": ours, "iperf3": ip}
            for name, g in (("ours", ours), ("iperf3", ip)):
                print("   %2d ms %-6s median %.3f ms, p10 %.3f, p90 %.3f, p99 %.3f, max %.3f ms, CPU %.1f%% of a core"
                      % (delay, name, g["medianMs"], g["p10Ms"], g["p90Ms"], g["p99Ms"], g["maxMs"], g["cpuPct"]))

    print("5. CPU per Gbit/s (CPU seconds per second, i.e. cores, for each Gbit/s carried)")
    for key in ("tcp", "tcp64k", "tcp4m", "udp1470", "udp64", "udp1470_4m", "udp64_4m"):
        if key not in out:
            continue
        o = out[key]
        print("   %-8s ours %.2f cores/Gbit/s, iperf3 %.2f cores/Gbit/s, ratio %.2f%s"
              % (key, o["oursCpuPerGbps"], o["iperf3CpuPerGbps"], o["oursCpuPerGbps"] / o["iperf3CpuPerGbps"],
                 ", before %.2f" % o["beforeCpuPerGbps"] if before else ""))
        if "oursCpuPerMpkt" in o:
            print("   %-8s per million packets: ours %.2f, iperf3 %.2f core-seconds%s"
                  % ("", o["oursCpuPerMpkt"], o["iperf3CpuPerMpkt"],
                     ", before %.2f" % o["beforeCpuPerMpkt"] if before else ""))

    out["loadAverageEnd"] = load_average()
    print("load average at the end %s" % out["loadAverageEnd"])
    if opts.json:
        with open(opts.json, "w") as f:
            json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
