// PlatformCallKeepingStack, a cdecl function itself. EBP holds the stack
// pointer across the call: every convention keeps EBP, whichever of caller
// and callee removes the arguments. The slots are copied into a 16-byte
// aligned block, as a compiler's own call would leave them.

#include "platform/windows/call_keeping_stack_x86.h"

asm(R"(
    .text
    .globl _PlatformCallKeepingStack
    .def _PlatformCallKeepingStack; .scl 2; .type 32; .endef
_PlatformCallKeepingStack:
    pushl %ebp
    movl %esp, %ebp
    movl 12(%ebp), %edx          # arguments
    movl 16(%ebp), %ecx          # argumentCount
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
1:  subl $1, %ecx                # copy the slots below the frame
    jb 2f
    movl (%edx,%ecx,4), %eax
    movl %eax, (%esp,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %ebp, %esp              # as found, whatever the entry point popped
    popl %ebp
    ret
)");
