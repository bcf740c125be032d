"""Duplicate deal pairs per second on local Ray workers beside the arena's own processes
(--jobs) at the same worker count, heuristic against heuristic, in one run.

    python3 bench/bench_ray.py [--deals N] [--max-workers W]   (needs ray)

The Ray figure includes starting its workers (actors) and shipping the batches; the Ray
instance itself is started once, before the timings.
"""
import argparse
import os

import ray

from mirtal import arena, distributed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deals", type=int, default=20000, help="deal pairs per measurement")
    parser.add_argument("--max-workers", type=int, default=os.cpu_count())
    args = parser.parse_args()
    counts = sorted({w for w in (1, 2, 4, 8, 16, 32) if w <= args.max_workers}
                    | {args.max_workers})
    ray.init(num_cpus=args.max_workers, include_dashboard=False, log_to_driver=False)
    match = arena.Match("heuristic", "heuristic", deals=args.deals, seed=1)
    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}; "
          f"{args.deals} deal pairs per measurement")
    for workers in counts:
        local = arena.run(match, jobs=workers)
        distributed_run = distributed.run(match, workers)
        assert local.differences == distributed_run.differences
        local_rate, ray_rate = args.deals / local.seconds, args.deals / distributed_run.seconds
        print(f"{workers} workers: Ray {ray_rate:,.0f} deal pairs/s, --jobs {local_rate:,.0f} "
              f"deal pairs/s (Ray {ray_rate / local_rate:.2f} x)")
    ray.shutdown()


if __name__ == "__main__":
    main()
