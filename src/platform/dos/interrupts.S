# Software interrupt calls with a register block, and the entries of the
# interrupt handlers that the run takes over.
        .code16

# What a C caller keeps across a call (EBP, EBX, ESI, EDI, DS, ES), saved
# on entry, and the return with them given back and the direction clear.
# The arguments lie 24 bytes above the stack pointer once it is saved.
.macro  SAVE_KEPT
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
.endm
.macro  RETURN_KEPT
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        cld
        retl
.endm

# void huecoat_int21(Registers*), void huecoat_int10(Registers*): cdecl
# with 32-bit slots. The block: ax bx cx dx si di es ds flags (words); an
# es or ds of 0 stands for the program's own segment.
.macro  REGISTER_CALL name, vector
        .section .text.\name, "ax"
        .globl  \name
\name:
        SAVE_KEPT
        movl    24(%esp), %ebp
        movw    12(%ebp), %ax
        testw   %ax, %ax
        jnz     1f
        movw    %ds, %ax
1:      movw    %ax, %es
        movw    14(%ebp), %ax
        testw   %ax, %ax
        jz      2f
        movw    %ax, %ds
2:
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        pushl   %ebp
        int     $\vector
        popl    %ebp
        # BP addresses the stack segment, which is the program's own even
        # when the call changed DS.
        pushf
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movw    %es, 12(%ebp)
        popw    %ax
        movw    %ax, 16(%ebp)
        RETURN_KEPT
.endm

        REGISTER_CALL huecoat_int21, 0x21
        REGISTER_CALL huecoat_int10, 0x10

# void huecoat_video_request(uint32_t ax, uint32_t bx, uint32_t cx,
# uint32_t dx): INT 10h with these registers, for a call whose results are
# not looked at. Some video BIOSes change BP or DS, and a 32-bit one may use
# the high halves: all that the C side keeps is saved around the call.
        .section .text.huecoat_video_request, "ax"
        .globl  huecoat_video_request
huecoat_video_request:
        SAVE_KEPT
        movw    24(%esp), %ax
        movw    28(%esp), %bx
        movw    32(%esp), %cx
        movw    36(%esp), %dx
        int     $0x10
        RETURN_KEPT

# void huecoat_direct_output(const uint8_t* bytes, uint32_t count), count
# below 64 Ki: direct console output (INT 21h function 06h) once for each
# byte, its result not looked at. A loop of its own, as the echo makes one
# call a byte: the registers the C side keeps are saved once around it; DOS
# gives back AL alone and keeps the others (AH, SI, CX), as every DOS
# program's output loop takes for granted.
        .section .text.huecoat_direct_output, "ax"
        .globl  huecoat_direct_output
huecoat_direct_output:
        SAVE_KEPT
        movl    24(%esp), %esi
        movl    28(%esp), %ecx
        jcxz    2f
        movb    $0x06, %ah
1:      lodsb
        movb    %al, %dl
        int     $0x21
        loop    1b
2:      RETURN_KEPT

# The run's own stack and segments for a handler that never returns: the
# interrupted code is given up, so the stack starts again from its top.
.macro  TAKE_OWN_STACK
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %ss
        movzwl  huecoat_stack_top, %esp
        cld
        sti
.endm

# INT 24h. AH bit 7 clear: a disk error; DI low byte: the error code;
# BP:SI: the device header, whose attribute bit 15 marks a character device.
# DOS stays in its critical-error state until the next call above 0Ch (the
# disk reset, or the closing of the channels); until then the error stop
# uses only 06h and 59h, which DOS allows there.
        .section .text.huecoat_critical_entry, "ax"
        .globl  huecoat_critical_entry
huecoat_critical_entry:
        cmpb    $0, %cs:huecoat_resetting_disk
        je      1f
        # During the disk reset for a write-protected disk: ignore, so the
        # reset cannot enter the handler a second time.
        movb    $0, %al
        iret
1:      movw    %bp, %es
        movw    %es:4(%si), %cx
        movw    %ax, %dx
        TAKE_OWN_STACK
        movzwl  %cx, %ecx
        movzwl  %di, %edi
        movzwl  %dx, %edx
        pushl   %ecx
        pushl   %edi
        pushl   %edx
        calll   huecoat_on_critical_error

# INT 0 (divide error) and INT 4 (overflow).
        .section .text.huecoat_divide_entry, "ax"
        .globl  huecoat_divide_entry
        .globl  huecoat_overflow_entry
huecoat_divide_entry:
        movl    $0, %edx
        jmp     1f
huecoat_overflow_entry:
        movl    $4, %edx
1:      TAKE_OWN_STACK
        pushl   %edx
        calll   huecoat_on_arithmetic_fault

        .section .note.GNU-stack, "", @progbits
